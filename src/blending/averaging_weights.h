// The motion averaging weight map: at every pixel of the quarter-size mask grid, how
// far the masked temporal average reduced the noise there, as an 8-bit value through a
// curve of the number of frames, the residual noise and the motion smoothing setting.
// High (up to 255) where every frame took part with full weight, low where motion left
// only the anchor.
#pragma once

#include <array>
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "blending/averaging_weight_rows.h"
#include "engine/settings_records.h"

namespace zaza {

// The curve over the index v (the variance factor of the average in 1/256):
// curve[v] ~ 256 sqrt(256 / v) / sqrt(nf + q sigma), q = (v - 1) / step growing by one
// every `step` entries, step = trunc(256 / max(smoothing nf, 1)) (q = 0 for a step of
// 0); curve[0] = 0.
struct WeightCurve {
  std::array<unsigned char, 256> values;
  int32_t curveStep;
};
WeightCurve weightCurve(float nf, float residualSigma, float localMotionSmoothing);

// Scratch of one mask row, allocated once per map and reused for every row.
struct WeightRowBuffers {
  WeightRowBuffers(int frames, int cols);
  WeightRowScratch scratch();
  cv::Mat frameWeights;  // frames x cols, CV_16SC1
  std::vector<unsigned char> weightSums;
  std::vector<int16_t> rowReciprocals;
  std::vector<int16_t> squareSums;
};

// The weight map stage. Takes the motion masks of the burst (all of one size, the
// anchor's first), the median residual variance of estimateNoiseSigma and the filter
// settings (localMotionSmoothing); writes weightMap (CV_8UC1, the masks' size) and
// returns residualSigma, the square root of the variance. Only the masks of the first
// min(n, 10) frames, the ones the averaging blends, count, and nf is their number.
float lynComputeMotionAveragingWeight(const std::vector<cv::Mat>& motionMasks, float residualVariance,
                                      const ZazaDtfStates& dtfStates, cv::Mat& weightMap);

namespace averaging_weight_detail {
// The stage with the given row kernel in place of the vector path of this build, so
// that the scalar definition can be timed and checked beside it.
float computeMotionAveragingWeight(const std::vector<cv::Mat>& motionMasks, float residualVariance,
                                   const ZazaDtfStates& dtfStates, cv::Mat& weightMap, WeightIndicesRow rowKernel);
}  // namespace averaging_weight_detail

}  // namespace zaza
