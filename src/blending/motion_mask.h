// The quarter-resolution motion mask of one registered frame: 0 where the frame may be
// averaged with the anchor, rising to 255 where it differs from the anchor by more
// than noise and brightness explain.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>

namespace zaza {

// Builds `mask` (guide's size, CV_8UC1) for one frame and updates the two images the
// calls of one process call share:
//   - motionAccum, the running motion map (read and written), into which this frame's
//     motion values are folded, so that the mask of frame i reflects frames 1..i;
//   - highVarianceMarker (at least the frame's size), whose pixels are lowered to 0
//     where a window's variance is below the low threshold and to at most 128 where it
//     exceeds twice the high threshold.
// guide is the anchor's quarter image through the guide curve, blurred; frame and
// anchor are the quarter images of the frame and the anchor; meanShift the frame's
// brightness shift (anchor minus frame). The other arguments are the mask settings
// as the motion-mask stage scales them. Logs six timing lines under "zq".
//
// guide, frame, anchor and motionAccum must be non-empty CV_8UC1 images of one size
// and highVarianceMarker CV_8UC1 of at least that size; otherwise nothing is touched
// and std::invalid_argument is thrown.
void lynComputeMotionMask(const cv::Mat& guide, const cv::Mat& frame, const cv::Mat& anchor, float meanShift,
                          cv::Mat& mask, float curveCentre, float curveSoftness, float frameBlurScale,
                          float maskBlurDivisor, unsigned char maskThreshold, float finalBlurFactor,
                          bool useBrighteningCurve, float curveGain, float noiseSigma, cv::Mat& motionAccum,
                          float varianceGain, float lowVarianceFactor, float highVarianceFactor, float maskBlendAlpha,
                          cv::Mat& highVarianceMarker);

// The box kernels of the mask from the larger image side: frame blur maxdim *
// frameBlurScale, base of the adaptive blur maxdim / maskBlurDivisor, final blur maxdim *
// finalBlurFactor, each (int)(...) | 1 in single precision, the conversions saturating.
struct MotionMaskKernels {
  int32_t frame;
  int32_t base;
  int32_t final;
};
MotionMaskKernels motionMaskKernels(int maxdim, float frameBlurScale, float maskBlurDivisor, float finalBlurFactor);

// The adaptive blur kernel 2 * base - m with m = min(base, count * 100 * base / (rows *
// cols)): from 2 * base when no window counted down to base once 1 % of the image did.
// Even when m is even. rows * cols must not be 0.
int32_t adaptiveKernel(int32_t baseKernel, int64_t highVarianceCount, int rows, int cols);

}  // namespace zaza
