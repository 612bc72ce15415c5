// Corner re-localisation for the local refinement of a homography: each point moves
// to the strongest Harris-type response in a small neighbourhood of the anchor luma.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace zaza {

// The strongest corner response near p in I (8-bit, one channel), in whole pixels.
// p is truncated to (xi, yi); the point is refused (false) unless the 11 x 11 window
// around it lies inside I, and when every response of the 5 x 5 candidate positions
// is negative. The refined point is the winning position moved by one pixel right
// and down: (xi - 1 + n, yi - 1 + m) for the position in row m, column n (0 ... 4).
//
// Gradients are halved central differences; their products are smoothed by the
// binomial 1 4 6 4 1 in both directions, the vertical pass kept in 16 bits (which
// wraps for strong gradients, as the fixed-point pipeline it follows does); the
// response is a*b - s*s - ((a + b)^2 >> 4) of the sums shifted down by 8.
bool localHarrisMax(const cv::Mat& I, cv::Point2f p, cv::Point2f& refined);

// localHarrisMax over a list of points, in order; refused points are left out.
std::vector<cv::Point2f> lynLocalHarrisMaxu8(const cv::Mat& I, const std::vector<cv::Point2f>& points);

}  // namespace zaza
