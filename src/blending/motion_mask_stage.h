// The motion-mask stage of a process call and the blend confidence that follows it:
// quarter-size frames, the noise level of the burst, the guide image, the mean
// brightness shifts, one motion mask per frame and the high-variance test; then the
// sum of the masks' static fractions and the high-variance penalty.
#pragma once

#include <functional>
#include <opencv2/core.hpp>
#include <vector>

#include "blending/motion_mask.h"
#include "blending/process_driver.h"
#include "engine/instance_view.h"

namespace zaza {

// The mask of one frame; lynComputeMotionMask unless a test records the calls.
using MotionMaskFunction = std::function<decltype(lynComputeMotionMask)>;

// Stage 2. Takes the luma crops (n >= 2, good region of at least 118 x 118) and the
// deghosting settings of the call; leaves noiseSigma, the n masks (the anchor's all
// zero) and highVarianceObserved in the call, and lowers the instance's confidence by
// 0.75 / (n - 1) for every frame whose brightness shift exceeds the tolerance.
void computeVectorOfMotionMasks(ProcessCall& call, const MotionMaskFunction& motionMask = lynComputeMotionMask);

// Stage 3: adds the static fraction of masks 1 ... n - 1 to the blend confidence, then,
// when high variance was observed, lowers the instance's confidence by 0.2.
void addBlendConfidence(ProcessCall& call);

// The brightness shifts of the frames against the anchor.
struct MeanShifts {
  std::vector<float> shifts;    // the shift passed to each frame's mask; 0 where it exceeded the tolerance
  float maxShiftFactor = 1.0f;  // the largest (|shift| - tolerance) * 4 + 1 of those frames
};

// The shifts of the quarter frames against quarterFrames[0] (all 0 unless `measure`),
// each one beyond the tolerance logged and lowering the instance's confidence.
MeanShifts measureMeanShifts(const std::vector<cv::Mat>& quarterFrames, float noiseSigma, float motionThreshold,
                             bool measure, const InstanceView& instance);

// The tolerance of the brightness shifts: the noise level, capped at motionThreshold.
float meanShiftTolerance(float noiseSigma, float motionThreshold);

// The guide blur kernel, (int)(noiseSigma * 0.25 * guideBlurFactor * max side) | 1,
// the conversion saturating (kernels below 2 mean no blur).
int guideBlurKernel(float noiseSigma, float guideBlurFactor, cv::Size quarter);

// The high-variance test: clears the marker's 15-pixel margin, then tells whether
// more than a quarter of a percent of its pixels are still marked.
bool highVarianceInside(cv::Mat& marker);

// The sum over masks 1 ... n - 1 of the fraction of their pixels that are 0.
float staticFractionSum(const std::vector<cv::Mat>& masks);

// The process-wide guide curve: built from the first call's setting, then kept.
const std::vector<unsigned char>& processGuideCurve(bool useBrighteningCurve);
// How often the guide curve was built in this process (once at most).
int guideCurveBuilds();

}  // namespace zaza
