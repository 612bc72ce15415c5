// Coarse-to-fine estimation of the homography from the anchor's luma to a frame's luma
// over four-level pyramids: optional ORB start, then per level a grid of FAST-9
// corners tracked by normalized cross-correlation, with a median translation at
// levels 3 and 2, a similarity at level 1 and a robust homography at level 0.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "engine/settings_records.h"
#include "registration/orb_align.h"

namespace zaza {

// Returns the 3x3 CV_64F homography from full-size anchor to full-size frame
// coordinates, the identity when no estimate could be made (never empty).
// The pyramids receive the four levels of anchor and frame. On a level-0 fit `points`
// is replaced by the fit's inlier anchor points in full-size coordinates; otherwise
// it is left as passed. `accepted` is cleared (never set) when the inliers are fewer
// than 30 percent of the level-0 pairs. A non-empty 8-bit `mask` limits tracking to
// corners where it is non-zero.
cv::Mat computeHomography(const ZazaRegisterStates& states, _RefFrameCommonStatsToRegister& stats,
                          const cv::Mat& anchor, const cv::Mat& frame, std::vector<cv::Mat>& anchorPyramid,
                          std::vector<cv::Mat>& framePyramid, std::vector<cv::Point_<float>>& points, bool& accepted,
                          const cv::Mat& mask);

}  // namespace zaza
