// Create and destroy, the process-wide first-call test and the two entries without
// effect.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>

#include "interface/context.h"
#include "orvix_zaza_t4.h"

namespace {

std::atomic<uint8_t> gFirstCallSeen{0};

}  // namespace

extern "C" ZAZA_API ZazaHandle Mfnry303(void) {
  try {
    std::unique_ptr<zaza::ZazaContext> ctx(new (std::nothrow) zaza::ZazaContext());
    if (!ctx) return nullptr;
    ctx->confidenceMutex.reset(new (std::nothrow) std::mutex());
    if (!ctx->confidenceMutex) return nullptr;
    ctx->initialized = 1;
    return ctx.release();
  } catch (...) {
    return nullptr;
  }
}

extern "C" ZAZA_API uint32_t Mfnry404(ZazaHandle handle) {
  try {
    zaza::ZazaContext* ctx = zaza::contextFromHandle(handle);
    if (ctx == nullptr) return ZAZA_ERR_NULL_HANDLE;
    ctx->confidenceMutex.reset();
    delete ctx;
    return ZAZA_OK;
  } catch (...) {
    return ZAZA_ERR_INTERNAL;
  }
}

extern "C" ZAZA_API uint32_t Mfnruf6H4LqsSk(void) { return gFirstCallSeen.exchange(1, std::memory_order_acq_rel); }

extern "C" ZAZA_API uint32_t Mfnry101(void) { return 0; }

extern "C" ZAZA_API uint32_t Mfnry202(void) { return 0; }
