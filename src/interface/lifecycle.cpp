// Create and destroy, the process-wide first-call test and the two entries without
// effect.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>

#include "interface/context.h"
#include "orvix_zaza_t4.h"

namespace {

std::atomic<uint8_t> gFirstCallSeen{0};

}  // namespace

// Nothing here throws: the allocations do not, and the record's and the mutex's
// constructors and destructors cannot.
static_assert(std::is_nothrow_default_constructible_v<zaza::ZazaContext> &&
                  std::is_nothrow_destructible_v<zaza::ZazaContext> &&
                  std::is_nothrow_default_constructible_v<std::mutex>,
              "create and destroy rely on a record that builds and frees without throwing");

extern "C" ZAZA_API ZazaHandle Mfnry303(void) {
  std::unique_ptr<zaza::ZazaContext> ctx(new (std::nothrow) zaza::ZazaContext());
  if (!ctx) return nullptr;
  ctx->confidenceMutex.reset(new (std::nothrow) std::mutex());
  if (!ctx->confidenceMutex) return nullptr;
  ctx->initialized = 1;
  return ctx.release();
}

extern "C" ZAZA_API uint32_t Mfnry404(ZazaHandle handle) {
  zaza::ZazaContext* ctx = zaza::contextFromHandle(handle);
  if (ctx == nullptr) return ZAZA_ERR_NULL_HANDLE;
  delete ctx;  // frees the confidence mutex with it
  return ZAZA_OK;
}

extern "C" ZAZA_API uint32_t Mfnruf6H4LqsSk(void) { return gFirstCallSeen.exchange(1, std::memory_order_acq_rel); }

extern "C" ZAZA_API uint32_t Mfnry101(void) { return 0; }

extern "C" ZAZA_API uint32_t Mfnry202(void) { return 0; }
