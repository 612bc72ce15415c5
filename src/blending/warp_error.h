// Residual misregistration of a registered frame against the anchor, scored on four
// 8 x 8 patches placed 16 pixels in from the corners.
#pragma once

#include <opencv2/core.hpp>

namespace zaza {

// Takes two 8-bit one-channel images of one size (the size is the first one's; each
// is read with its own stride) and the burst's noise level; returns the mean over the
// four corner patches of |a - b| / (max(a, b) + 1), less noiseSigma / 255, at least 0
// (0 also for a result that is not a number). Images below 24 x 24, where the patches
// do not fit, score 0 and are not read.
float EstimateWarpError(const cv::Mat& anchor, const cv::Mat& frame, float noiseSigma);

}  // namespace zaza
