// Small homography utilities shared by every stage of registration.
//
// A homography is a 3x3 CV_64F matrix mapping anchor pixel coordinates to frame
// pixel coordinates, with perspective division by the third row.
#pragma once

#include <opencv2/core.hpp>

namespace zaza {

// H re-expressed between the same two images enlarged by s: S*H*S^-1 with
// S = diag(s, s, 1). An empty H gives an empty result; H is not changed.
cv::Mat scaleHomography(const cv::Mat& H, double s);

// The plausibility test of every estimate: true when each corner (0,0), (w,0), (w,h),
// (0,h) of an image of `size` moves by less than 10 percent of the larger side.
// False for an empty matrix (nothing logged), for a matrix that is not 3x3, and for
// any non-finite entry or corner distance.
bool isHomographyGood(const cv::Mat& H, cv::Size_<int> size);

}  // namespace zaza
