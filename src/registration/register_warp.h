// The warp step of registration: the frame's luma and chroma warped through the final
// homography on a pipeline of their own.
#pragma once

#include <opencv2/core.hpp>

namespace zaza {

// homography32f maps destination (anchor) coordinates to source (frame) coordinates.
// outY and outVU have their sizes and do not overlap srcY and srcVU.
void warpFrameNV21(const cv::Mat& srcY, const cv::Mat& srcVU, const cv::Mat& homography32f, cv::Mat& outY,
                   cv::Mat& outVU);

}  // namespace zaza
