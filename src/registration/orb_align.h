// Descriptor-based start of the registration: ORB features of anchor and frame,
// brute-force Hamming matching, and a robust homography fit on the best matches.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <vector>

namespace zaza {

// Anchor data computed once and reused within one registration call.
struct _RefFrameCommonStatsToRegister {
  uint8_t anchorFeaturesReady = 0;  // 1 once anchorKeypoints/anchorDescriptors hold the anchor's ORB data
  cv::Mat anchorDescriptors;
  std::vector<cv::KeyPoint> anchorKeypoints;
  cv::Mat anchorEqualized;  // equalised anchor at the ORB level (kept by the caller)
};

// Robust fit from anchor points to frame points: a 3x3 CV_64F homography or an empty
// matrix, and one mask byte per pair (non-zero for an inlier).
using HomographyFitFn = cv::Mat (*)(const std::vector<cv::Point2f>& anchorPoints,
                                    const std::vector<cv::Point2f>& framePoints, int method, cv::Mat& mask);

// Number of best matches kept out of n: half of them, plus 25 once there are 100 or more.
int orbKeptMatchCount(int n);

// Aligns two equalised images of one pyramid level. When a homography is fitted it is
// written to H (anchor to frame) and its inlier count returned; otherwise the result
// is 0 and H is left as it was. The anchor's features are computed only while
// stats.anchorFeaturesReady is 0.
int alignImages(cv::Mat& anchorImage, cv::Mat& frameImage, cv::Mat& H, _RefFrameCommonStatsToRegister& stats);

// alignImages with the robust fit passed in (tests substitute their own).
int alignImagesWithFit(cv::Mat& anchorImage, cv::Mat& frameImage, cv::Mat& H, _RefFrameCommonStatsToRegister& stats,
                       HomographyFitFn fit);

}  // namespace zaza
