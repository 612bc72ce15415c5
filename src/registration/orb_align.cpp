/*
 * Estimates a homography between two images from their ORB features. Descriptors of both images go
 * through a brute-force matcher, the pairs are sorted by distance, and the closest part of them is
 * handed to the robust fit. The anchor's features live in the caller's stats, so a later call with
 * the same stats skips their detection and must therefore pass the same anchor image. alignImages
 * only supplies the default fit.
 */
#include "registration/orb_align.h"

#include <algorithm>

#include "engine/elapsed_ms.h"
#include "engine/log_tags.h"
#include "platform/android_log.h"
#include "registration/robust_homography.h"

namespace zaza {

// The count jumps at the limit: 99 matches keep 49, 100 keep 75 and 500 keep 275.
int orbKeptMatchCount(int n) {
  if (n < 100) return n / 2;
  return static_cast<int>(static_cast<float>(n - 50) * 0.5f + 50.0f);
}

int alignImagesWithFit(cv::Mat& anchorImage, cv::Mat& frameImage, cv::Mat& H, _RefFrameCommonStatsToRegister& stats,
                       HomographyFitFn fit) {
  const int64_t start = cv::getTickCount();
  cv::Ptr<cv::ORB> orb = cv::ORB::create(500, 1.2f, 8, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31, 20);

  if (stats.anchorFeaturesReady == 0) {
    orb->detect(anchorImage, stats.anchorKeypoints, cv::noArray());
    orb->compute(anchorImage, stats.anchorKeypoints, stats.anchorDescriptors);
    stats.anchorFeaturesReady = 1;
  }
  std::vector<cv::KeyPoint> frameKeypoints;
  cv::Mat frameDescriptors;
  orb->detect(frameImage, frameKeypoints, cv::noArray());
  orb->compute(frameImage, frameKeypoints, frameDescriptors);
  const int64_t featuresEnd = cv::getTickCount();

  // An image without usable corners has no descriptors; leaving here keeps the empty set from the
  // matcher.
  if (stats.anchorDescriptors.empty() || frameDescriptors.empty()) return 0;

  std::vector<cv::DMatch> matches;
  cv::Ptr<cv::DescriptorMatcher> matcher = cv::DescriptorMatcher::create("BruteForce-Hamming");
  matcher->match(stats.anchorDescriptors, frameDescriptors, matches, cv::Mat());

  // Stable, so that equally distant matches keep the matcher's order (by anchor
  // index) whatever the standard library's sort does.
  std::stable_sort(matches.begin(), matches.end(),
                   [](const cv::DMatch& a, const cv::DMatch& b) { return a.distance < b.distance; });
  const int kept = std::min(orbKeptMatchCount(static_cast<int>(matches.size())), static_cast<int>(matches.size()));

  std::vector<cv::Point2f> anchorPoints, framePoints;
  anchorPoints.reserve(kept);
  framePoints.reserve(kept);
  for (int i = 0; i < kept; ++i) {
    // The anchor descriptors were the query set, so queryIdx indexes anchor keypoints and trainIdx
    // frame keypoints. Both lists must stay in step, as the fit pairs them by position.
    anchorPoints.push_back(stats.anchorKeypoints[matches[i].queryIdx].pt);
    framePoints.push_back(frameKeypoints[matches[i].trainIdx].pt);
  }

  int result = 0;
  // At least 21 kept pairs are needed, thus 42 matches: 41 / 2 gives 20 and no fit is tried.
  if (kept > 20) {
    cv::Mat mask;
    cv::Mat R = fit(anchorPoints, framePoints, kHomographyMsacLo, mask);
    if (!R.empty()) {
      H = R;
      result = cv::countNonZero(mask);
    }
  }

  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\n\t\t%s: orb: %.2f ms\n", "alignImages",
                      msBetween(start, featuresEnd));
  return result;
}

int alignImages(cv::Mat& anchorImage, cv::Mat& frameImage, cv::Mat& H, _RefFrameCommonStatsToRegister& stats) {
  return alignImagesWithFit(anchorImage, frameImage, H, stats, &zaza::findHomography);
}

}  // namespace zaza
