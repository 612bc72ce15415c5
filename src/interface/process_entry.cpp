// The process entry: the anchor and the registered frames blended into the output
// planes.
#include "interface/process_entry.h"

#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "blending/zaza_process.h"
#include "engine/abort_check.h"
#include "engine/elapsed_ms.h"
#include "engine/log_tags.h"
#include "interface/context.h"
#include "interface/host_data.h"
#include "interface/status_guard.h"
#include "orvix_zaza_t4.h"

using namespace zaza;

namespace zaza {
namespace {

std::function<void(int)> gEntryCheckHook;

bool abortSeen(const ZazaContext& ctx, int checkPoint) {
  if (gEntryCheckHook) gEntryCheckHook(checkPoint);
  return abortLogged(ctx.abortRequested, kWrapperLogTag, "MfnryPGmb6U2bt");
}

// A plane of rows x rowBytes bytes with this pointer and stride can be wrapped: an
// empty plane needs nothing, any other a pointer and a stride of 0 (rows back to
// back) or of at least a row.
bool planeUsable(const uint8_t* data, uint32_t stride, uint64_t rowBytes, uint32_t rows) {
  if (rowBytes == 0 || rows == 0) return true;
  return data != nullptr && (stride == 0 || stride >= rowBytes);
}

struct ProcessArgs {
  uint8_t** yPlanes;
  uint8_t** vuPlanes;
  uint32_t nFrames, srcStrideY, srcStrideVU, width, height;
  uint8_t* dstYPlane;
  uint8_t* dstVUPlane;
  uint32_t dstStrideY, dstStrideVU;
  const ZazaRect* frameRects;
  ZazaRect* goodRoi;
  float* blendConfidence;
  uint32_t* nFramesBlended;
};

// Everything the entry needs of its arguments before it wraps or writes anything.
bool argumentsUsable(const ProcessArgs& a) {
  if (a.nFrames == 0 || a.width == 0 || a.height == 0) return false;
  if (a.yPlanes == nullptr || a.vuPlanes == nullptr) return false;
  if (a.nFrames >= 2 && a.frameRects == nullptr) return false;
  if (a.goodRoi == nullptr || a.blendConfidence == nullptr || a.nFramesBlended == nullptr) return false;
  const uint64_t lumaBytes = a.width;
  const uint64_t chromaBytes = 2ull * (a.width / 2);
  const uint32_t chromaRows = a.height / 2;
  if (!planeUsable(a.dstYPlane, a.dstStrideY, lumaBytes, a.height)) return false;
  if (!planeUsable(a.dstVUPlane, a.dstStrideVU, chromaBytes, chromaRows)) return false;
  for (uint32_t i = 0; i < a.nFrames; ++i) {
    if (!planeUsable(a.yPlanes[i], a.srcStrideY, lumaBytes, a.height)) return false;
    if (!planeUsable(a.vuPlanes[i], a.srcStrideVU, chromaBytes, chromaRows)) return false;
  }
  return true;
}

uint32_t process(ZazaContext& ctx, const ProcessArgs& a) {
  __android_log_print(ZAZA_LOG_ERROR, kWrapperLogTag, "\n=== Zaza Process === \n");
  __android_log_print(ZAZA_LOG_ERROR, kWrapperLogTag, "srcStrideY = %d, srcStrideVU = %d, Width x Height = (%d x %d)",
                      static_cast<int>(a.srcStrideY), static_cast<int>(a.srcStrideVU), static_cast<int>(a.width),
                      static_cast<int>(a.height));
  __android_log_print(ZAZA_LOG_ERROR, kWrapperLogTag, "dstStrideY = %d, dstStrideVU = %d",
                      static_cast<int>(a.dstStrideY), static_cast<int>(a.dstStrideVU));
  if (!argumentsUsable(a)) return ZAZA_ERR_INVALID_ARGUMENT;

  cv::Mat outY = wrapLumaPlane(a.dstYPlane, a.dstStrideY, a.width, a.height);
  cv::Mat outVU = wrapChromaPlane(a.dstVUPlane, a.dstStrideVU, a.width, a.height);
  if (abortSeen(ctx, 1)) return ZAZA_ERR_ABORTED;

  std::vector<cv::Mat> framesY, framesVU;
  std::vector<cv::Rect> rects;
  for (uint32_t i = 0; i < a.nFrames; ++i) {
    framesY.push_back(wrapLumaPlane(a.yPlanes[i], a.srcStrideY, a.width, a.height));
    framesVU.push_back(wrapChromaPlane(a.vuPlanes[i], a.srcStrideVU, a.width, a.height));
    // The anchor's rectangle is its whole frame; the host's rectangle 0 is not read.
    rects.push_back(i == 0 ? cv::Rect(0, 0, framesY[0].cols, framesY[0].rows) : toCvRect(a.frameRects[i]));
  }
  const int64_t t0 = cv::getTickCount();
  if (abortSeen(ctx, 2)) return ZAZA_ERR_ABORTED;

  cv::Rect roi(0, 0, 0, 0);
  // The driver writes the count only when it blends to the end; an early stop leaves 0.
  *a.nFramesBlended = 0;
  const bool completed = ZazaProcess(instanceViewOf(ctx), framesY, framesVU, rects, outY, outVU, roi,
                                     ctx.deghostingStates, ctx.dtfStates, *a.blendConfidence, *a.nFramesBlended);

  const uint32_t divisor = a.nFrames == 1 ? 1u : a.nFrames - 1u;
  *a.blendConfidence = *a.blendConfidence / static_cast<float>(divisor);
  *a.goodRoi = toZazaRect(roi);
  __android_log_print(ZAZA_LOG_ERROR, kWrapperLogTag,
                      "\n Blend Confidence = %f, Expected nFrames to Blend = %d, Actual nFrames Blended = %d",
                      static_cast<double>(*a.blendConfidence), static_cast<int>(a.nFrames - 1),
                      static_cast<int>(*a.nFramesBlended));
  __android_log_print(ZAZA_LOG_ERROR, kWrapperLogTag, "%s: ZAZA Process: %.2f ms\n", "MfnryPGmb6U2bt",
                      msBetween(t0, cv::getTickCount()));
  // A stop inside the driver is an abort as well, reported after the bookkeeping.
  return completed ? ZAZA_OK : ZAZA_ERR_ABORTED;
}

}  // namespace

void setProcessEntryCheckHookForTesting(std::function<void(int)> hook) { gEntryCheckHook = std::move(hook); }

}  // namespace zaza

extern "C" ZAZA_API uint32_t MfnryPGmb6U2bt(ZazaHandle handle, uint8_t** yPlanes, uint8_t** vuPlanes, uint32_t nFrames,
                                            uint32_t srcStrideY, uint32_t srcStrideVU, uint32_t width, uint32_t height,
                                            uint8_t* dstYPlane, uint8_t* dstVUPlane, uint32_t dstStrideY,
                                            uint32_t dstStrideVU, const ZazaRect* frameRects, uint64_t /*unused13*/,
                                            ZazaRect* goodRoi, float* blendConfidence, uint32_t* nFramesBlended) {
  ZazaContext* ctx = initializedContext(handle);
  if (ctx == nullptr) return ZAZA_ERR_INVALID_HANDLE;
  const ProcessArgs args{yPlanes,     vuPlanes,   nFrames,   srcStrideY,      srcStrideVU,
                         width,       height,     dstYPlane, dstVUPlane,      dstStrideY,
                         dstStrideVU, frameRects, goodRoi,   blendConfidence, nFramesBlended};
  return guardStatus([&]() -> uint32_t { return process(*ctx, args); });
}
