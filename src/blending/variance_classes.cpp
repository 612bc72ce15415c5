/*
 * Turns a noise level into two integer variance thresholds, then classifies the window around each
 * pixel of a frame by the variance of its difference from the anchor. Integral rows of the
 * differences and their squares are built one ahead of the centre rows that consume them, in a
 * small ring, and the per-row kernel writes classes and marker and returns the count that is
 * summed here.
 */
#include "blending/variance_classes.h"

#include <cstring>
#include <vector>

#include "blending/variance_rows.h"
#include "engine/saturate.h"

namespace zaza {

namespace {

// The window reaches 7 pixels before its centre and 8 integral entries after it.
constexpr int kBefore = 7, kAfter = 8, kRing = 16;

}  // namespace

VarianceThresholds varianceThresholds(float noiseSigma, float lowFactor, float highFactor) {
  const float variance = noiseSigma * noiseSigma;
  return {truncToInt32(variance * lowFactor), truncToInt32(variance * highFactor)};
}

int64_t classifyWindowVariances(const cv::Mat& frame, const cv::Mat& anchor, float varianceGain,
                                const VarianceThresholds& thresholds, cv::Mat& classes, cv::Mat& marker) {
  const int H = frame.rows, W = frame.cols;
  classes.create(H, W, CV_8UC1);
  const int firstCentre = kBefore, lastCentre = H - 1 - kAfter;  // rows, and likewise columns
  // A 16 x 16 frame has exactly one centre, (7, 7); with 15 rows lastCentre is 6 and none remains.
  // Returning here also keeps the unsigned centre count below from wrapping, and leaves the marker
  // untouched.
  if (lastCentre < firstCentre || W - 1 - kAfter < kBefore) {
    classes.setTo(0);
    return 0;
  }
  const unsigned int centres = static_cast<unsigned int>(W - kBefore - kAfter);
  const WindowVarianceLimits limits{varianceGain, static_cast<float>(thresholds.low),
                                    static_cast<float>(thresholds.high),
                                    static_cast<float>(2 * static_cast<int64_t>(thresholds.high))};

  // Integral row i (the sums over image rows 0 .. i - 1) lives in ring row i % 16; the
  // centres of row y read rows y - 7 and y + 8. Row 0 is zero.
  const size_t stride = static_cast<size_t>(W) + 1;
  std::vector<float> sums(kRing * stride, 0.0f);
  // The running sums may wrap modulo 2^32 on large frames, but a window's unsigned difference
  // stays exact: at most 225 * 255 * 255 = 14,630,625.
  std::vector<uint32_t> squares(kRing * stride, 0u);
  const auto sumsRow = [&](int i) { return sums.data() + static_cast<size_t>(i % kRing) * stride; };
  const auto squaresRow = [&](int i) { return squares.data() + static_cast<size_t>(i % kRing) * stride; };
  const auto buildRow = [&](int i) {
    lynAbsDiffIntegralPerRow(frame.ptr<uint8_t>(i - 1), anchor.ptr<uint8_t>(i - 1), static_cast<unsigned int>(W),
                             sumsRow(i - 1), squaresRow(i - 1), sumsRow(i), squaresRow(i));
  };
  for (int i = 1; i < kRing; ++i) buildRow(i);

  int64_t count = 0;
  for (int y = 0; y < H; ++y) {
    uint8_t* cls = classes.ptr<uint8_t>(y);
    if (y < firstCentre || y > lastCentre) {
      std::memset(cls, 0, static_cast<size_t>(W));
      continue;
    }
    // Each row extends the one before it, so rows are built in order. At y = 8 row 16 replaces row
    // 0 in the ring, which is free by then because this centre row reads rows 1 and 16.
    if (y > firstCentre) buildRow(y + kAfter);
    std::memset(cls, 0, kBefore);
    std::memset(cls + kBefore + centres, 0, kAfter);
    count += lynWindowVarianceClassesPerRow(sumsRow(y - kBefore), sumsRow(y + kAfter), squaresRow(y - kBefore),
                                            squaresRow(y + kAfter), centres, limits, cls + kBefore,
                                            marker.ptr<uint8_t>(y) + kBefore);
  }
  return count;
}

}  // namespace zaza
