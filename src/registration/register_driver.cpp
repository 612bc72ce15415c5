#include "registration/register_driver.h"

#include <opencv2/core.hpp>

#include "engine/abort_check.h"
#include "engine/elapsed_ms.h"
#include "engine/log_tags.h"
#include "engine/pixel_overlap.h"
#include "platform/android_log.h"
#include "registration/homography_checks.h"
#include "registration/register_decision.h"
#include "registration/valid_rect.h"

namespace zaza {
namespace {

constexpr const char* kName = "ZazaRegister";

bool abortSeen(const InstanceView& instance, const RegisterStages& stages, int checkPoint) {
  if (stages.beforeAbortCheck) stages.beforeAbortCheck(checkPoint);
  return abortLogged(*instance.abortRequested, kDriverLogTag, kName);
}

// The source itself, or a copy of it when `out1` or `out2` writes into its bytes.
cv::Mat unlessOverwritten(const cv::Mat& src, const cv::Mat& out1, const cv::Mat& out2) {
  if (pixelsOverlap(src, out1) || pixelsOverlap(src, out2)) return src.clone();
  return src;
}

}  // namespace

void lowerTransformConfidence(const InstanceView& instance, float k) {
  instance.updateConfidence([&instance, k](float c) { return lowerConfidence(c, k, instance.divisor()); });
}

void registerFrame(const InstanceView& instance, const RegisterStages& stages, const cv::Mat& anchorY,
                   const cv::Mat& frameY, const cv::Mat& frameVU, cv::Mat& outY, cv::Mat& outVU, cv::Rect& roi) {
  if (abortSeen(instance, stages, 1)) return;

  const cv::Size anchorSize(anchorY.cols, anchorY.rows);
  const int64_t t0 = cv::getTickCount();
  cv::Mat finalH;
  int64_t t1 = t0;
  int64_t t2 = t0;
  if (frameIsRegistrable(frameY.cols, frameY.rows)) {
    std::vector<cv::Point2f> inliers;
    bool accepted = true;
    const cv::Mat H = stages.estimate(anchorY, frameY, inliers, accepted);
    t1 = cv::getTickCount();

    if (abortSeen(instance, stages, 2)) return;

    bool coarseGood = isHomographyGood(H, anchorSize);
    const int inlierCount = static_cast<int>(inliers.size());
    int trackedPairs = 0;
    bool refinedGood = false;
    cv::Mat H2;
    if (shouldRefine(coarseGood, inlierCount)) {
      H2 = stages.refine(anchorY, frameY, inliers, H, trackedPairs);
      refinedGood = isHomographyGood(H2, anchorSize);
    } else {
      // The fallback branch of the choice tests the coarse estimate once more: its
      // check, and the distance line it logs, run a second time on this path.
      coarseGood = isHomographyGood(H, anchorSize);
    }
    const RegisterChoice choice = chooseFinalHomography(coarseGood, inlierCount, accepted, trackedPairs, refinedGood);
    if (choice.tooManyOutliers) {
      __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag, "\n Too many outliers, reduce transform_confidence \n");
    }
    if (choice.confidenceStep > 0.0f) lowerTransformConfidence(instance, choice.confidenceStep);
    if (choice.use == FinalHomography::kRefined) finalH = H2;
    if (choice.use == FinalHomography::kCoarse) finalH = H;

    if (abortSeen(instance, stages, 3)) return;
    t2 = cv::getTickCount();
  }

  if (finalH.empty()) {
    // No acceptable homography, or a frame too small to register: unwarped copy.
    const cv::Mat srcY = unlessOverwritten(frameY, outY, outVU);
    const cv::Mat srcVU = unlessOverwritten(frameVU, outY, outVU);
    srcY.copyTo(outY);
    srcVU.copyTo(outVU);
    roi = cv::Rect(0, 0, frameY.cols, frameY.rows);
  } else {
    cv::Mat warp32f;
    finalH.convertTo(warp32f, CV_32F);
    const float* w = warp32f.ptr<float>();
    __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag, "\nwarpMat 1st row %f %f %f\n", static_cast<double>(w[0]),
                        static_cast<double>(w[1]), static_cast<double>(w[2]));
    __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag, "warpMat 2nd row %f %f %f\n", static_cast<double>(w[3]),
                        static_cast<double>(w[4]), static_cast<double>(w[5]));
    __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag, "warpMat 3rd row %f %f %f\n", static_cast<double>(w[6]),
                        static_cast<double>(w[7]), static_cast<double>(w[8]));

    if (abortSeen(instance, stages, 4)) return;

    // Host planes already have these sizes and keep their memory.
    outY.create(frameY.rows, frameY.cols, frameY.type());
    outVU.create(frameY.rows / 2, frameY.cols / 2, frameVU.type());
    const cv::Mat srcY = unlessOverwritten(frameY, outY, outVU);
    const cv::Mat srcVU = unlessOverwritten(frameVU, outY, outVU);
    // Destination planes that share bytes would be written by two rows at once: the
    // chroma is then warped aside and copied in after the luma, as on the copy path.
    cv::Mat warpVU = pixelsOverlap(outY, outVU) ? cv::Mat(outVU.rows, outVU.cols, outVU.type()) : outVU;
    stages.warp(srcY, srcVU, warp32f, outY, warpVU);
    if (warpVU.data != outVU.data) warpVU.copyTo(outVU);

    if (abortSeen(instance, stages, 5)) return;
    roi = validRectOfWarp(finalH, cv::Size(frameY.cols, frameY.rows));
  }

  const int64_t tEnd = cv::getTickCount();
  __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag, "\n\t%s: computeHomography %.2f ms\n", kName, msBetween(t0, t1));
  __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag, "\t%s: localizeHomography %.2f ms\n", kName, msBetween(t1, t2));
  __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag, "\t%s: lynWarpPerspectiveNV21 %.2f ms\n", kName,
                      msBetween(t2, tEnd));
  __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag, "\n\t%s: Total %.2f ms\n\n", kName, msBetween(t0, tEnd));
}

}  // namespace zaza
