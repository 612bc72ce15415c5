/*
 * Builds one 256-entry table per call, then walks the masks row by row: the row kernel reduces the
 * rows of the counted frames to one byte index per pixel, and the table turns that index into the
 * output weight. The scratch memory is allocated before the loop and handed to the kernel again
 * for each row, so the rows run one after another. The public entry point only chooses the row
 * kernel.
 */
#include "blending/averaging_weights.h"

#include <algorithm>
#include <cmath>

#include "blending/noise_estimation.h"
#include "engine/saturate.h"

namespace zaza {
namespace {

// The averaging blends at most this many frames; the map describes that average.
constexpr size_t kAveragedFrames = 10;

unsigned char roundToByte(float y) {
  const float r = std::nearbyint(y);  // ties to even
  // The range tests come before the cast because converting a NaN or out-of-range float to
  // unsigned char is undefined. Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
  if (!(r > 0.0f)) return 0;          // NaN too
  return r >= 255.0f ? 255 : static_cast<unsigned char>(r);
}

}  // namespace

WeightCurve weightCurve(float nf, float residualSigma, float localMotionSmoothing) {
  WeightCurve curve{};
  const float k = std::max(localMotionSmoothing * nf, 1.0f);
  // With smoothing 2 and nf 10, k is 20 and 12.8 truncates to 12, so v = 1..12 have q = 0 and v =
  // 13 starts q = 1. A k above 256 gives step 0, which the loop must not divide by.
  curve.curveStep = truncToInt32(256.0 / static_cast<double>(k));
  const float sn = residualSigma / nf;
  curve.values[0] = 0;
  // Starts at 1 because v = 0 would divide by a zero root below.
  for (int v = 1; v < 256; ++v) {
    const int q = curve.curveStep != 0 ? (v - 1) / curve.curveStep : 0;
    const float a = static_cast<float>(std::sqrt(v * (1.0 / 256.0)));
    const double r = 1.0 / static_cast<double>(a);
    const float t = static_cast<float>(std::fma(static_cast<double>(q), static_cast<double>(sn), 1.0));
    // Since sn is residualSigma / nf, nf * t equals nf + q * residualSigma. With nf 10, sigma 0
    // and v 26, r is about 3.138 and b about 3.162, so the entry is 254.
    const float b = std::sqrt(nf * t);
    const float x = static_cast<float>(r / static_cast<double>(b));
    curve.values[static_cast<size_t>(v)] = roundToByte(x * 256.0f);
  }
  return curve;
}

WeightRowBuffers::WeightRowBuffers(int frames, int cols)
    : frameWeights(frames, cols, CV_16SC1),
      weightSums(static_cast<size_t>(cols)),
      rowReciprocals(static_cast<size_t>(cols)),
      squareSums(static_cast<size_t>(cols)) {}

WeightRowScratch WeightRowBuffers::scratch() {
  // The pointers refer to this object's own storage, so the buffers must outlive the scratch.
  // step1() gives the row stride in int16_t elements, not bytes.
  return WeightRowScratch{frameWeights.ptr<int16_t>(), frameWeights.step1(), weightSums.data(), rowReciprocals.data(),
                          squareSums.data()};
}

namespace averaging_weight_detail {

float computeMotionAveragingWeight(const std::vector<cv::Mat>& motionMasks, float residualVariance,
                                   const ZazaDtfStates& dtfStates, cv::Mat& weightMap, WeightIndicesRow rowKernel) {
  const float residualSigma = sigmaOfVariance(residualVariance);
  if (motionMasks.empty()) {
    weightMap.release();
    return residualSigma;
  }
  // Twelve masks give m = 10, and the last two are neither checked nor read.
  const size_t m = std::min(motionMasks.size(), kAveragedFrames);
  const cv::Size size = motionMasks[0].size();
  for (size_t i = 0; i < m; ++i) CV_Assert(motionMasks[i].type() == CV_8UC1 && motionMasks[i].size() == size);

  const WeightCurve curve = weightCurve(static_cast<float>(m), residualSigma, dtfStates.localMotionSmoothing);
  const std::array<int16_t, 32> reciprocals = sumReciprocals();
  WeightRowBuffers buffers(static_cast<int>(m), size.width);
  const WeightRowScratch scratch = buffers.scratch();
  std::vector<unsigned char> indices(static_cast<size_t>(size.width));
  std::vector<const unsigned char*> maskRows(m);
  // Allocated after the mask checks, so a failed assertion leaves the caller's map as it was.
  weightMap.create(size, CV_8UC1);
  for (int y = 0; y < size.height; ++y) {
    for (size_t i = 0; i < m; ++i) maskRows[i] = motionMasks[i].ptr(y);
    rowKernel(maskRows.data(), static_cast<unsigned int>(m), static_cast<unsigned int>(size.width), reciprocals.data(),
              scratch, indices.data());
    unsigned char* out = weightMap.ptr(y);
    // A byte index cannot run past the 256 entries, so no bounds check is needed.
    for (int x = 0; x < size.width; ++x) out[x] = curve.values[indices[static_cast<size_t>(x)]];
  }
  return residualSigma;
}

}  // namespace averaging_weight_detail

float lynComputeMotionAveragingWeight(const std::vector<cv::Mat>& motionMasks, float residualVariance,
                                      const ZazaDtfStates& dtfStates, cv::Mat& weightMap) {
  return averaging_weight_detail::computeMotionAveragingWeight(motionMasks, residualVariance, dtfStates, weightMap,
                                                               &weightIndicesPerRow);
}

}  // namespace zaza
