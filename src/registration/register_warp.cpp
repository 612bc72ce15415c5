/*
 * Warps a frame's luma and chroma as a single row operation, on a pipeline built for this call
 * alone, and logs the setup, run and combined times.
 */
#include "registration/register_warp.h"

#include <cstdint>

#include "engine/elapsed_ms.h"
#include "engine/log_tags.h"
#include "engine/operation_pipeline.h"
#include "engine/warp.h"
#include "platform/android_log.h"

namespace zaza {

void warpFrameNV21(const cv::Mat& srcY, const cv::Mat& srcVU, const cv::Mat& homography32f, cv::Mat& outY,
                   cv::Mat& outVU) {
  // Read before the operation is constructed, so the initialization time covers that as well as
  // the pipeline's setup.
  const int64_t tw0 = cv::getTickCount();
  RowOpWarp warp(srcY, srcVU, homography32f, outY, outVU);
  int64_t tw1, tw2;
  {
    OperationPipeline pipeline;
    pipeline.addOperation(warp);
    tw1 = cv::getTickCount();
    pipeline.run();
    // Read inside the block, so the warp and total times leave out the pipeline's destruction.
    tw2 = cv::getTickCount();
  }  // the pipeline goes before the operation
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\n\t\tlynWarpPerspectiveNV21: initialization %.2f ms\n",
                      msBetween(tw0, tw1));
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\t\tlynWarpPerspectiveNV21: warp %.2f ms\n", msBetween(tw1, tw2));
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\n\t\tlynWarpPerspectiveNV21: total %.2f ms\n",
                      msBetween(tw0, tw2));
}

}  // namespace zaza
