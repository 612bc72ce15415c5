#include "interface/context.h"

namespace zaza {

ZazaContext* initializedContext(void* handle) {
  ZazaContext* ctx = contextFromHandle(handle);
  if (ctx == nullptr || ctx->initialized == 0) return nullptr;
  return ctx;
}

InstanceView instanceViewOf(ZazaContext& ctx) {
  return InstanceView{&ctx.abortRequested, &ctx.transform_confidence, &ctx.nSharpestFramesSelected,
                      ctx.confidenceMutex.get()};
}

}  // namespace zaza
