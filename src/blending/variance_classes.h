// The variance classification of the mask of one frame: every pixel whose 15 x 15
// window lies inside the absolute-difference image gets a class from the window's
// sample variance against two thresholds proportional to the noise variance, and may
// lower its high-variance marker.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>

namespace zaza {

// The window variance thresholds: low = (int)(sigma^2 * lowFactor), high likewise,
// in single precision, the conversions saturating. The marker bound is 2 * high.
struct VarianceThresholds {
  int32_t low;
  int32_t high;
};
VarianceThresholds varianceThresholds(float noiseSigma, float lowFactor, float highFactor);

// The class of a window variance v: 0 below low, 128 below high, 255 otherwise
// (a v that is not a number included).
inline uint8_t varianceClass(float v, const VarianceThresholds& t) {
  if (v < static_cast<float>(t.low)) return 0;
  if (v < static_cast<float>(t.high)) return 128;
  return 255;
}

// The marker after a window of variance v: at most 128 above the bound 2 * high
// (formed in 64 bits, so that a saturated high cannot overflow), 0 below low,
// unchanged otherwise.
inline uint8_t markerAfter(float v, const VarianceThresholds& t, uint8_t marker) {
  if (v > static_cast<float>(2 * static_cast<int64_t>(t.high))) return marker < 128 ? marker : 128;
  if (v < static_cast<float>(t.low)) return 0;
  return marker;
}

// Classifies every centre (y, x) with 7 <= y <= H - 9 and 7 <= x <= W - 9 of an H x W
// difference image, from its integral images (sums: (H + 1) x (W + 1) CV_32FC1,
// squareSums: the same size, CV_64FC1). The window of (y, x) covers rows y - 7 .. y + 7
// and columns x - 7 .. x + 7; its variance is the unbiased sample variance (the sum in
// single precision, the squares in double) times varianceGain. Writes each centre's
// class into `classes` and updates its marker pixel; other pixels are left alone.
// Returns how many centres were classified 128 or 255.
int64_t classifyWindowVariances(const cv::Mat& sums, const cv::Mat& squareSums, float varianceGain,
                                const VarianceThresholds& thresholds, cv::Mat& classes, cv::Mat& marker);

}  // namespace zaza
