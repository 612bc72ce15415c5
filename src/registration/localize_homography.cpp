/*
 * Refits a homography in one pass: the inliers are snapped to corners, projected through the
 * coarse H and tracked by correlation, and the surviving pairs go to the least-squares fit. Points
 * lost at the corner or tracking step are not replaced, so the pair count can only shrink. Tick
 * counts taken between the steps feed the timing log.
 */
#include "registration/localize_homography.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "engine/elapsed_ms.h"
#include "engine/log_tags.h"
#include "platform/android_log.h"
#include "registration/homography_fit.h"
#include "registration/local_harris.h"
#include "registration/ncc_trackers.h"

namespace zaza {
namespace {

constexpr const char* kName = "localizeHomography";

}  // namespace

cv::Mat localizeHomography(bool warped, const cv::Mat& anchorY, const cv::Mat& frameY,
                           const std::vector<cv::Point2f>& inliers, const cv::Mat& H, int& trackedPairs) {
  const int64_t ta = cv::getTickCount();
  const std::vector<cv::Point2f> refined = lynLocalHarrisMaxu8(anchorY, inliers);
  const int64_t tb = cv::getTickCount();
  std::vector<cv::Point2f> predicted;
  if (!refined.empty()) cv::perspectiveTransform(refined, predicted, H);
  const int64_t tc = cv::getTickCount();

  // The 18 - 8 = 10 spare pixels allow offsets of up to 5 either way from the prediction, and an
  // unclipped window of this size takes the matcher's fast path.
  const cv::Size patch(8, 8);
  const cv::Size search(18, 18);
  // The warped tracker reads nine consecutive doubles, so a matrix with row gaps is copied first.
  // H must already be CV_64F, as nothing converts it.
  const cv::Mat H64 = H.isContinuous() ? H : H.clone();
  std::vector<cv::Point2f> anchorPts, framePts;
  anchorPts.reserve(refined.size());
  framePts.reserve(refined.size());
  for (size_t i = 0; i < refined.size(); ++i) {
    cv::Point2f outA, outB;
    const bool ok = warped ? trackNCCPerGridWarped(anchorY, frameY, refined[i], predicted[i], outA, outB, patch, search,
                                                   0.5, H64.ptr<double>())
                           : trackNCCPerGrid(anchorY, frameY, refined[i], predicted[i], outA, outB, patch, search, 0.5);
    if (!ok) continue;
    anchorPts.push_back(outA);
    framePts.push_back(outB);
  }
  const int64_t td = cv::getTickCount();

  // The index list is 16-bit; the grid yields far fewer points than that.
  const size_t n = std::min<size_t>(anchorPts.size(), UINT16_MAX);
  trackedPairs = static_cast<int>(n);
  // Must precede the setup below, which takes the address of element 0. One to three pairs do go
  // on, and the fit then writes nine zeros.
  if (n == 0) return cv::Mat::zeros(3, 3, CV_64F);

  std::vector<uint16_t> indices(n);
  std::iota(indices.begin(), indices.end(), uint16_t{0});
  lynCorrespondences corr{};
  // The points are interleaved x, y floats, hence the steps of 2. The vectors must not change
  // before the fit has run.
  corr.srcPoints = &anchorPts[0].x;
  corr.dstPoints = &framePts[0].x;
  corr.srcStep = 2;
  corr.dstStep = 2;
  corr.numPoints = static_cast<uint32_t>(n);
  corr.indices = indices.data();
  corr.numIndices = static_cast<uint32_t>(n);
  cv::Mat H2f(3, 3, CV_32F);
  lynGeomHomographyFitf32(&corr, H2f.ptr<float>());
  cv::Mat H2;
  H2f.convertTo(H2, CV_64F);
  const int64_t te = cv::getTickCount();

  // A call without tracked pairs has already returned and logs none of these timings.
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\n\t\t%s: lynLocalHarrisMaxu8: %.2f ms\n", kName,
                      msBetween(ta, tb));
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\t\t%s: perspectiveTransform: %.2f ms\n", kName,
                      msBetween(tb, tc));
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\t\t%s: trackNCCWarped: %.2f ms\n", kName, msBetween(tc, td));
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\t\t%s: lynGeomHomographyFitf32: %.2f ms\n", kName,
                      msBetween(td, te));
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\n\t\t%s: Total: %.2f ms\n\n", kName, msBetween(ta, te));
  return H2;
}

}  // namespace zaza
