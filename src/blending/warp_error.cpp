#include "blending/warp_error.h"

#include <algorithm>
#include <cstdlib>

namespace zaza {
namespace {

constexpr int kPatch = 8;
constexpr int kInset = 16;

// Mean relative difference of the patch whose top-left pixel is (x0, y0): the 64
// values summed from 0, row by row and left to right, times 1/64.
float patchMean(const cv::Mat& anchor, const cv::Mat& frame, int x0, int y0) {
  float sum = 0.0f;
  for (int y = y0; y < y0 + kPatch; ++y) {
    const uchar* a = anchor.ptr<uchar>(y);
    const uchar* b = frame.ptr<uchar>(y);
    for (int x = x0; x < x0 + kPatch; ++x) {
      const float diff = static_cast<float>(std::abs(a[x] - b[x]));
      sum += diff / (static_cast<float>(std::max(a[x], b[x])) + 1.0f);
    }
  }
  return sum * 0.015625f;
}

}  // namespace

float EstimateWarpError(const cv::Mat& anchor, const cv::Mat& frame, float noiseSigma) {
  const int w = anchor.cols;
  const int h = anchor.rows;
  if (w < kInset + kPatch || h < kInset + kPatch) return 0.0f;
  const int left = kInset, right = w - kInset, top = kInset, bottom = h - kInset;
  float e = 0.0f;
  e = e + patchMean(anchor, frame, left, top);
  e = e + patchMean(anchor, frame, right, top);
  e = e + patchMean(anchor, frame, left, bottom);
  e = e + patchMean(anchor, frame, right, bottom);
  e = e * 0.25f + noiseSigma / -255.0f;
  const double score = static_cast<double>(e);
  return score > 0.0 ? static_cast<float>(score) : 0.0f;  // NaN compares false: 0
}

}  // namespace zaza
