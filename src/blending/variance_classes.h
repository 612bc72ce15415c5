// The variance classification of the mask of one frame: every pixel whose 15 x 15
// window lies inside the absolute difference of frame and anchor gets a class from the
// window's sample variance against two thresholds proportional to the noise variance,
// and may lower its high-variance marker.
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

// Classifies every centre (y, x) with 7 <= y <= H - 9 and 7 <= x <= W - 9 of the H x W
// difference |frame - anchor| (frame and anchor CV_8UC1 of one size). The window of
// (y, x) covers rows y - 7 .. y + 7 and columns x - 7 .. x + 7; its variance is the
// unbiased sample variance times varianceGain, its sum taken from single-precision
// integral sums (those of cv::integral, rounding included) and its squares exact. The
// integral rows are built as the centre rows advance, in a ring of 16 rows, so no
// image-sized integral is ever held. Creates `classes` at the frame's size and writes
// every pixel: the centres' classes, 0 elsewhere; updates the centres' marker pixels
// (marker at least the frame's size) and leaves the others alone. Returns how many
// centres were classified 128 or 255.
int64_t classifyWindowVariances(const cv::Mat& frame, const cv::Mat& anchor, float varianceGain,
                                const VarianceThresholds& thresholds, cv::Mat& classes, cv::Mat& marker);

}  // namespace zaza
