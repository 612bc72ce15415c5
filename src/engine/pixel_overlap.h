// Whether two matrices' pixels may share memory: the test behind every operation that
// must not write into the image it is still reading.
#pragma once

#include <opencv2/core.hpp>

namespace zaza {

// True when the bytes of b's pixels (first pixel to one past the last) meet those of
// a's, or when both start at the same address.
bool pixelsOverlap(const cv::Mat& a, const cv::Mat& b);

}  // namespace zaza
