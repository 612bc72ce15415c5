// Whether two matrices' pixels may share memory: the test behind every operation that
// must not write into the image it is still reading.
#pragma once

#include <opencv2/core.hpp>

namespace zaza {

// True when neither is empty and the bytes of b's pixels (first pixel to one past the
// last) meet those of a's, or both start at the same address.
bool pixelsOverlap(const cv::Mat& a, const cv::Mat& b);

// Gives dst rows x cols of `type` for an operation that reads src while it writes dst:
// a fresh image when dst's pixels overlap src's (so output never overwrites input),
// else dst.create, which keeps dst (a view into a larger image included) when it
// already has that size and type.
inline void createApartFrom(const cv::Mat& src, cv::Mat& dst, int rows, int cols, int type) {
  if (pixelsOverlap(src, dst)) {
    dst = cv::Mat(rows, cols, type);
  } else {
    dst.create(rows, cols, type);
  }
}

}  // namespace zaza
