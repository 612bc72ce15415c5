// The register entry: one frame of the burst registered to the anchor.
#include <cstdint>
#include <opencv2/core.hpp>

#include "engine/abort_check.h"
#include "engine/log_tags.h"
#include "interface/context.h"
#include "interface/host_data.h"
#include "interface/status_guard.h"
#include "orvix_zaza_t4.h"
#include "registration/zaza_register.h"

using namespace zaza;

extern "C" ZAZA_API uint32_t MfnriKtXNRGAUM(ZazaHandle handle, uint8_t* anchorYPlane, uint64_t /*unused2*/,
                                            uint32_t anchorStrideY, uint64_t /*unused4*/, uint8_t* frameYPlane,
                                            uint8_t* frameVUPlane, uint32_t srcStrideY, uint32_t srcStrideVU,
                                            uint32_t width, uint32_t height, uint8_t* dstYPlane, uint8_t* dstVUPlane,
                                            uint32_t dstStrideY, uint32_t dstStrideVU, uint64_t /*unused15*/,
                                            ZazaRect* validRect) {
  ZazaContext* ctx = initializedContext(handle);
  if (ctx == nullptr) return ZAZA_ERR_INVALID_HANDLE;
  return guardStatus([&]() -> uint32_t {
    const cv::Mat anchorY = wrapLumaPlane(anchorYPlane, anchorStrideY, width, height);
    const cv::Mat frameY = wrapLumaPlane(frameYPlane, srcStrideY, width, height);
    const cv::Mat frameVU = wrapChromaPlane(frameVUPlane, srcStrideVU, width, height);
    cv::Mat dstY = wrapLumaPlane(dstYPlane, dstStrideY, width, height);
    cv::Mat dstVU = wrapChromaPlane(dstVUPlane, dstStrideVU, width, height);
    cv::Rect roi(0, 0, 0, 0);

    __android_log_print(ZAZA_LOG_ERROR, kWrapperLogTag, "srcStrideY = %d, srcStrideVU = %d, Width x Height = (%d x %d)",
                        static_cast<int>(srcStrideY), static_cast<int>(srcStrideVU), static_cast<int>(width),
                        static_cast<int>(height));
    __android_log_print(ZAZA_LOG_ERROR, kWrapperLogTag, "dstStrideY = %d, dstStrideVU = %d",
                        static_cast<int>(dstStrideY), static_cast<int>(dstStrideVU));
    // Tested before and after the registration.
    if (abortLogged(ctx->abortRequested, kWrapperLogTag, "MfnriKtXNRGAUM")) return ZAZA_ERR_ABORTED;
    ZazaRegister(instanceViewOf(*ctx), ctx->registerStates, anchorY, frameY, frameVU, dstY, dstVU, roi);
    if (abortLogged(ctx->abortRequested, kWrapperLogTag, "MfnriKtXNRGAUM")) return ZAZA_ERR_ABORTED;
    *validRect = toZazaRect(roi);
    return ZAZA_OK;
  });
}
