#include "blending/motion_mask.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "blending/box_blur.h"
#include "blending/brightening_curve.h"
#include "blending/kernel_fit.h"
#include "blending/mask_lut_ops.h"
#include "blending/motion_curves.h"
#include "blending/variance_classes.h"
#include "engine/elapsed_ms.h"
#include "engine/log_tags.h"
#include "engine/operation_pipeline.h"
#include "engine/saturate.h"

namespace zaza {

namespace {

constexpr const char* kName = "lynComputeMotionMask";

bool isByteImage(const cv::Mat& m) { return m.type() == CV_8UC1 && m.dims == 2; }

// The images come from the caller: a size or type it did not mean would make the
// classification write past the marker or the fold read past an image.
void checkImages(const cv::Mat& guide, const cv::Mat& frame, const cv::Mat& anchor, const cv::Mat& motionAccum,
                 const cv::Mat& marker) {
  if (frame.empty() || !isByteImage(frame)) {
    throw std::invalid_argument("lynComputeMotionMask: the frame must be a non-empty 8-bit one-channel image");
  }
  const cv::Size size = frame.size();
  for (const cv::Mat* m : {&guide, &anchor, &motionAccum}) {
    if (!isByteImage(*m) || m->size() != size) {
      throw std::invalid_argument(
          "lynComputeMotionMask: guide, anchor and running map must be 8-bit one-channel images of the frame's size");
    }
  }
  if (!isByteImage(marker) || marker.rows < size.height || marker.cols < size.width) {
    throw std::invalid_argument(
        "lynComputeMotionMask: the high-variance marker must be an 8-bit one-channel image covering the frame");
  }
}

}  // namespace

MotionMaskKernels motionMaskKernels(int maxdim, float frameBlurScale, float maskBlurDivisor, float finalBlurFactor) {
  const float side = static_cast<float>(maxdim);
  return {oddBoxKernel(side * frameBlurScale), oddBoxKernel(side / maskBlurDivisor),
          oddBoxKernel(side * finalBlurFactor)};
}

int32_t adaptiveKernel(int32_t baseKernel, int64_t highVarianceCount, int rows, int cols) {
  const int64_t base = baseKernel;
  const int64_t m = std::min(base, highVarianceCount * 100 * base / (static_cast<int64_t>(rows) * cols));
  return truncToInt32(2.0 * static_cast<double>(base) - static_cast<double>(m));
}

void lynComputeMotionMask(const cv::Mat& guide, const cv::Mat& frame, const cv::Mat& anchor, float meanShift,
                          cv::Mat& mask, float curveCentre, float curveSoftness, float frameBlurScale,
                          float maskBlurDivisor, unsigned char maskThreshold, float finalBlurFactor,
                          bool useBrighteningCurve, float curveGain, float noiseSigma, cv::Mat& motionAccum,
                          float varianceGain, float lowVarianceFactor, float highVarianceFactor, float maskBlendAlpha,
                          cv::Mat& highVarianceMarker) {
  checkImages(guide, frame, anchor, motionAccum, highVarianceMarker);

  // Curves. The difference and its integral images are built row by row inside the
  // classification (a 16-row ring, no image-sized integrals): the "absdiff" interval of
  // the timing lines holds the curves alone, the "integral" interval is empty, and the
  // classification loop's line covers the difference and the integral rows too.
  const int64_t t0 = cv::getTickCount();
  const std::vector<unsigned char> brightnessLut = generateLutBrightening(useBrighteningCurve, meanShift);
  const std::vector<unsigned char> motion = stretchedCurve(motionCurve(curveCentre, curveSoftness), curveGain);
  const int maxdim = std::max(frame.rows, frame.cols);
  const int64_t t1 = cv::getTickCount();
  const int64_t t2 = cv::getTickCount();

  // Variance classes of the raw difference (every pixel of the class image written).
  cv::Mat classImage;
  const int64_t t3 = cv::getTickCount();
  const VarianceThresholds thresholds = varianceThresholds(noiseSigma, lowVarianceFactor, highVarianceFactor);
  const MotionMaskKernels kernels = motionMaskKernels(maxdim, frameBlurScale, maskBlurDivisor, finalBlurFactor);
  const int64_t highVarianceCount =
      classifyWindowVariances(frame, anchor, varianceGain, thresholds, classImage, highVarianceMarker);
  const int64_t t4 = cv::getTickCount();
  const int32_t adaptive = adaptiveKernel(kernels.base, highVarianceCount, frame.rows, frame.cols);
  const int64_t t5 = cv::getTickCount();

  // One pipeline: brighten and blur the frame, fold its motion values into the running
  // map, blur that adaptively, cut it to two levels and blur the result into the mask.
  int64_t t6 = 0;
  {
    OperationPipeline pipeline;
    cv::Mat brightFrame(frame.rows, frame.cols, CV_8UC1);
    cv::Mat frameStage1, adaptiveStage1, finalStage1, smoothedMotion;
    pipeline.addOperation<RowOpLUT>(frame, brightnessLut, brightFrame);
    addBoxBlur(pipeline, brightFrame, kernels.frame, frameStage1, brightFrame);
    pipeline.linkAndAppend(
        std::make_shared<RowOpAbsDiffLut>(guide, brightFrame, motion, motionAccum, classImage, maskBlendAlpha));
    const bool smoothed = addBoxBlur(pipeline, motionAccum, adaptive, adaptiveStage1, smoothedMotion);
    pipeline.linkAndAppend(
        std::make_shared<RowOpThreshold>(smoothed ? smoothedMotion : motionAccum, maskThreshold, mask));
    addBoxBlur(pipeline, mask, kernels.final, finalStage1, mask);
    pipeline.run();
    t6 = cv::getTickCount();
  }

  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\n\t\t%s: absdiff: %.2f ms\n", kName, msBetween(t0, t1));
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\t\t%s: integral: %.2f ms\n", kName, msBetween(t1, t2));
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\t\t%s: NEW_MASK_GENERATION: %.2f ms\n", kName, msBetween(t2, t5));
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\t\t%s: OLD lynComputeMotionMask: %.2f ms\n", kName,
                      msBetween(t5, t6));
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\n\t\t%s: Total: %.2f ms\n\n", kName, msBetween(t0, t6));
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\n\t\t%s: Total: fLoopStop  %.2f ms\n\n", kName,
                      msBetween(t3, t4));
}

}  // namespace zaza
