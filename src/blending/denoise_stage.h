// The last stage of a process call: whether and how strongly to denoise the blended
// result spatially, the filter calls of one of four paths, the final mixing and the
// call's final blend confidence and count of frames blended.
#pragma once

#include <cstddef>
#include <functional>
#include <opencv2/core.hpp>

#include "blending/process_driver.h"
#include "engine/settings_records.h"

namespace zaza {

// Whether the stage filters: always for a single frame, else when the residual noise
// is above 2 (a NaN noise skips).
bool denoiseNeeded(size_t frames, float residualSigma);

// The 1/32 blend confidence remapped to the temporal result's base share of the
// balancing; the index is held to 0 ... 32.
int blendConfidenceRemap(int origintresultBlendConfidence);

// The spatial sigmas from the filter's scale: the range base max(6 * scale, 1) and
// the spatial sigmas of the luma and chroma crops, from their larger sides.
struct FilterSigmas {
  float rangeSigmaBase;
  float spatialY;
  float spatialVU;
};
FilterSigmas filterSigmas(float spatialScale, cv::Size lumaCrop, cv::Size chromaCrop);

// Everything the stage derives from the noise, the frame count, the confidences and
// the settings (single precision unless said otherwise).
struct DenoiseValues {
  float s;             // residualSigma / 4 (3 when not positive), held to 1/3 ... 3
  float avgConf;       // blend confidence / max(n - 1, 1)
  float sn;            // s / sqrt(n)
  float spatialScale;  // the filter's strength
  float netBlendConfidence;
  int origintresultBlendConfidence;  // the net confidence in 1/32, truncated
  int newintblendconfidence;         // its remap: the balancing's keep weight
  FilterSigmas sigmas;
  float lumaStrength, chromaStrength;  // Y1, C1: the strengths + 1
  int maskLift;                        // 128 / max(Y1, C1), rounded half away from zero
  float strengthRelief;                // of the high-confidence path
  unsigned balanceBase;                // the balancing's mix weight, 12 ... 20
  // The outputs of a call that ends with the balancing.
  float balancedConfidence;  // net * (n - 1)
  unsigned balancedFrames;   // with m = min(n, 10) frames averaged: m - 1 when net > 0.5, else max(m - 2, 1)
};
DenoiseValues denoiseValues(size_t frames, float residualSigma, float blendConfidence, float transformConfidence,
                            const ZazaDtfStates& dtf, cv::Size lumaCrop, cv::Size chromaCrop);

// One filter call of the stage (LynDTFilter::filter of the stage's own object unless a
// test records the calls).
using DenoiseFilterCall =
    std::function<void(const cv::Mat& guide, const cv::Mat& srcY, const cv::Mat& srcVU, cv::Mat& dstY, cv::Mat& dstVU,
                       double sigmaSpatialY, double sigmaRangeY, double sigmaSpatialVU, double sigmaRangeVU,
                       const cv::Mat& mask, int iterations)>;

// Stage 7. Calls abortCheck once, after the filter object is made, and returns false
// when it reports an abort (nothing then written). On the skip road the output crops
// keep the blended result and the count becomes min(n, 10) - 1. Otherwise filters,
// mixes and writes the blend confidence and the count.
bool denoiseAndMix(ProcessCall& call, const std::function<bool()>& abortCheck,
                   const DenoiseFilterCall& filterCall = DenoiseFilterCall());

}  // namespace zaza
