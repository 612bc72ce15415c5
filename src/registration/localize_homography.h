// Local refinement of a coarse homography: the inlier corners are re-localised on the
// anchor, tracked once more at full resolution from their predicted places, and a
// least-squares homography is fitted to every tracked pair.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace zaza {

// Returns the refitted homography (3x3 CV_64F) and the number of pairs it was fitted
// to. With no tracked pair it returns the zero matrix, which no check accepts: the
// caller keeps its coarse estimate. `warped` tracks through windows resampled by H.
cv::Mat localizeHomography(bool warped, const cv::Mat& anchorY, const cv::Mat& frameY,
                           const std::vector<cv::Point2f>& inliers, const cv::Mat& H, int& trackedPairs);

}  // namespace zaza
