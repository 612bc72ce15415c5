/*
 * Estimates the homography at the size of pyramid level 0 and enlarges it to full size at the end.
 * The pyramids and tables come first, then an optional feature alignment may supply a start good
 * enough to skip the coarse levels. In the loop each level's tracked pairs refit H, and that H
 * predicts where the next finer level searches. H must therefore be in the coordinates of the
 * level about to be tracked. The level-0 fit decides which result is returned, while the outlier
 * test only clears a flag.
 */
#include "registration/coarse_to_fine.h"

#include <cstdint>
#include <opencv2/imgproc.hpp>

#include "engine/elapsed_ms.h"
#include "engine/log_tags.h"
#include "engine/operation_pipeline.h"
#include "platform/android_log.h"
#include "registration/coarse_to_fine_models.h"
#include "registration/homography_checks.h"
#include "registration/level_keypoint_chain.h"
#include "registration/pyramid.h"
#include "registration/robust_homography.h"

namespace zaza {
namespace {

constexpr const char* kName = "computeHomography";

// One level: equalise the anchor level and track one corner per grid cell into the
// frame level, predicted through H. P and Q receive the tracked pairs in cell order.
void trackLevel(const cv::Mat& A, const cv::Mat& B, const cv::Mat& table, const cv::Mat& H, const cv::Mat& mask,
                bool warped, std::vector<cv::Point2f>& P, std::vector<cv::Point2f>& Q) {
  // The caller reuses both vectors from level to level, so a level without cells must not hand on
  // the pairs of the coarser one.
  P.clear();
  Q.clear();
  const CellGrid grid = cellGridOf(A.rows, A.cols);
  const int n = grid.count();
  if (n <= 0) return;

  // Each cell has its own slot in these arrays, so the order in which cells finish does not affect
  // the order of the gathered pairs.
  std::vector<cv::Point2f> ptsA(static_cast<size_t>(n)), ptsB(static_cast<size_t>(n));
  std::vector<unsigned char> found(static_cast<size_t>(n), 0);
  cv::Mat equalized(A.size(), A.type());
  {
    OperationPipeline pipeline;
    appendLevelKeypointChain(pipeline, A, B, table, equalized, grid, H, mask, warped,
                             CellKeypoints{ptsA.data(), ptsB.data(), found.data()});
    pipeline.run();
  }
  for (int i = 0; i < n; ++i) {
    if (found[static_cast<size_t>(i)] != 1) continue;
    P.push_back(ptsA[static_cast<size_t>(i)]);
    Q.push_back(ptsB[static_cast<size_t>(i)]);
  }
}

}  // namespace

cv::Mat computeHomography(const ZazaRegisterStates& states, _RefFrameCommonStatsToRegister& stats,
                          const cv::Mat& anchor, const cv::Mat& frame, std::vector<cv::Mat>& anchorPyramid,
                          std::vector<cv::Mat>& framePyramid, std::vector<cv::Point_<float>>& points, bool& accepted,
                          const cv::Mat& mask) {
  const int s = registrationScale(anchor.rows, anchor.cols);
  const int64_t t0 = cv::getTickCount();

  std::vector<cv::Mat> tables;
  buildRegistrationPyramids(anchor, frame, s, anchorPyramid, framePyramid, tables);
  const int64_t t1 = cv::getTickCount();

  // Start estimate and start level.
  cv::Mat H = cv::Mat::eye(3, 3, CV_64F);
  cv::Mat start = cv::Mat::eye(3, 3, CV_64F);
  int startLevel = 3;
  int64_t tA0 = 0, tA1 = 0;
  if (states.imageRegDesc) {
    tA0 = cv::getTickCount();
    // Aligns at a level near a quarter of full size or smaller: s = 4 takes level 2, a sixteenth
    // of full size, s = 2 takes level 1, a quarter, and s = 1 stays at level 0.
    const int o = s == 2 ? 1 : (s == 4 ? 2 : 0);
    // The equalised anchor is kept in stats, so it is computed only while the ready flag is 0.
    // This function does not set that flag itself.
    if (stats.anchorFeaturesReady == 0) cv::equalizeHist(anchorPyramid[o], stats.anchorEqualized);
    cv::Mat anchorImage = stats.anchorEqualized;
    cv::Mat frameImage;
    cv::equalizeHist(framePyramid[o], frameImage);
    const int k = alignImages(anchorImage, frameImage, H, stats);
    tA1 = cv::getTickCount();
    if (k >= 20) {
      // Lifts the estimate from level o to level 0, by 4 for o = 2. The loop then runs level 0
      // alone, and start keeps a copy as fallback because the fit replaces H.
      H = scaleHomography(H, static_cast<double>(1 << o));
      start = H.clone();
      startLevel = 0;
    } else {
      // A fit with too few inliers is not used: level 3 starts from the identity, and
      // its median translation replaces that as soon as it has a pair.
      H = cv::Mat::eye(3, 3, CV_64F);
    }
  }

  std::vector<cv::Point2f> P, Q;
  cv::Mat inlierMask;
  bool fitted = false;
  int64_t tL0 = 0, tL1 = 0, tF0 = 0, tF1 = 0;
  for (int L = startLevel; L >= 0; --L) {
    tL0 = cv::getTickCount();
    trackLevel(anchorPyramid[L], framePyramid[L], tables[L], H, mask, states.imageRegMode, P, Q);
    tL1 = cv::getTickCount();
    if (L >= 2) {
      // Without pairs this leaves H as it was, so the prediction carries over to the next level.
      // The same holds for a failed rigidModel.
      medianTranslation(P, Q, H);
    } else if (L == 1) {
      rigidModel(P, Q, H);
    } else if (P.size() > 20) {
      // With 20 pairs or fewer no fit is tried, fitted stays false and the identity is returned.
      tF0 = cv::getTickCount();
      H = zaza::findHomography(P, Q, states.imageRegMode ? kHomographyMsacLo : kHomographyRansac, inlierMask);
      tF1 = cv::getTickCount();
      fitted = true;
    }
    // Each level has twice the resolution of the one above: a shift of 3 pixels at level 1 is 6 at
    // level 0. Level 0 has no finer level to prepare for.
    if (L >= 1) H = scaleHomography(H, 2.0);
  }

  cv::Mat result;
  if (!fitted || H.empty()) {
    result = cv::Mat::eye(3, 3, CV_64F);
  } else {
    const size_t n = P.size();
    points.clear();
    points.reserve(n);
    const float sf = static_cast<float>(s);
    for (size_t i = 0; i < n; ++i) {
      if (inlierMask.at<uchar>(static_cast<int>(i)) != 0) points.emplace_back(P[i].x * sf, P[i].y * sf);
    }
    // With 20 inliers or fewer the fit is dropped for the start estimate, which is the identity
    // unless the alignment succeeded. The points gathered above stay in place either way.
    result = points.size() > 20 ? scaleHomography(H, s) : scaleHomography(start, s);
  }

  if (tooManyOutliers(P.size(), points.size())) {
    __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag,
                        "\t\t%s: Too many outliers found.. Rejecting this frame for blending ", kName);
    // The homography is still returned for a rejected frame, so callers have to look at this flag.
    accepted = false;
  }

  const int64_t tEnd = cv::getTickCount();
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\t\t%s: Downscale, pyramid, equalize: %.2f ms\n", kName,
                      msBetween(t0, t1));
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\t\t%s: alignImages: %.2f ms\n", kName, msBetween(tA0, tA1));
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\t\t%s: trackGivenHomography: %.2f ms\n", kName,
                      msBetween(tL0, tL1));
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\t\t%s: findHomography: %.2f ms\n", kName, msBetween(tF0, tF1));
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\n\t\t%s: Total: %.2f ms\n\n", kName, msBetween(t0, tEnd));
  return result;
}

}  // namespace zaza
