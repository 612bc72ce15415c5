// The box blur as plain window sums: every pixel's window over rows r - v .. r + v and
// columns j - h .. j + h (h = width / 2, v = height / 2), mirrored about the edges
// without repeating them, summed rows first, then scaled as the blur defines it:
// min(255, (2 * min(D >> shift, 32767) * mult + 32768) >> 16). The reference the blur
// operations and the pipelines built of them are checked against.
#pragma once

#include <algorithm>
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "blending/box_blur.h"
#include "engine/border.h"

namespace zaza_test {

inline cv::Mat referenceBoxBlur(const cv::Mat& src, cv::Size ksize) {
  const int R = src.rows, W = src.cols, h = ksize.width / 2, v = ksize.height / 2;
  std::vector<uint64_t> rowSums(static_cast<size_t>(R) * W);
  for (int y = 0; y < R; ++y) {
    for (int x = 0; x < W; ++x) {
      uint64_t s = 0;
      for (int i = x - h; i <= x + h; ++i) s += src.at<uchar>(y, zaza::reflect101(i, W));
      rowSums[static_cast<size_t>(y) * W + x] = s;
    }
  }
  const zaza::BlurScale scale = zaza::blurScale(ksize);
  cv::Mat out(R, W, CV_8UC1);
  for (int y = 0; y < R; ++y) {
    for (int x = 0; x < W; ++x) {
      uint64_t D = 0;
      for (int i = y - v; i <= y + v; ++i) D += rowSums[static_cast<size_t>(zaza::reflect101(i, R)) * W + x];
      const int64_t q = std::min<int64_t>(static_cast<int64_t>(D >> scale.shift), 32767);
      out.at<uchar>(y, x) = static_cast<uchar>(std::min<int64_t>(255, (2 * q * scale.mult + 32768) >> 16));
    }
  }
  return out;
}

}  // namespace zaza_test
