/*
 * Turns the luma crops of one call into a motion mask per frame and adjusts the confidence values
 * that depend on them. The crops are shrunk and the noise level measured; that level then sets the
 * guide blur, the brightness tolerance and the frame blur. Frames after the anchor are masked in
 * order, because the running motion map and the high-variance marker carry over from one to the
 * next. The marker is judged after the last mask, and addBlendConfidence later reads the masks and
 * that verdict from the call, so it has to run second.
 */
#include "blending/motion_mask_stage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <stdexcept>

#include "blending/box_blur.h"
#include "blending/brightening_curve.h"
#include "blending/kernel_fit.h"
#include "blending/mask_lut_ops.h"
#include "blending/noise_estimation.h"
#include "blending/warp_error.h"
#include "engine/elapsed_ms.h"
#include "engine/log_tags.h"
#include "engine/operation_pipeline.h"
#include "engine/resize.h"

namespace zaza {
namespace {

constexpr const char* kMaskName = "lynComputeMotionMask";
constexpr const char* kStageName = "computeVectorOfMotionMasks";

// The margin of the high-variance test: the variance windows of the masks reach 7
// pixels beyond a pixel, so the border is left out twice over.
constexpr int kBorderMargin = 15;

// The curve is written inside call_once and only read afterwards, so readers need no lock. The
// counter is atomic because guideCurveBuilds may read it while another thread is building.
struct GuideCurveStore {
  std::once_flag once;
  std::vector<unsigned char> curve;
  std::atomic<int> builds{0};
};

GuideCurveStore& guideCurveStore() {
  static GuideCurveStore store;
  return store;
}

// The anchor's quarter frame through the guide curve, box-blurred when the kernel
// allows, on one pipeline run.
cv::Mat makeMotionGuide(const cv::Mat& anchorQuarter, const std::vector<unsigned char>& curve, int kernel) {
  // Both images are declared before the pipeline, so they are destroyed after it. The guide is
  // source and destination of the blur, with stage1 as the intermediate image.
  cv::Mat guide;
  cv::Mat stage1;
  OperationPipeline pipeline;
  pipeline.addOperation<RowOpLUT>(anchorQuarter, curve, guide);
  addBoxBlur(pipeline, guide, kernel, stage1, guide);
  pipeline.run();
  return guide;
}

}  // namespace

// The first call to complete fixes the curve for the life of the process: later calls get the same
// vector whatever flag they pass. The returned reference stays valid, as the store is static.
const std::vector<unsigned char>& processGuideCurve(bool useBrighteningCurve) {
  GuideCurveStore& store = guideCurveStore();
  std::call_once(store.once, [&store, useBrighteningCurve] {
    store.curve = generateLutBrightening(useBrighteningCurve, 0.0f);
    ++store.builds;
  });
  return store.curve;
}

int guideCurveBuilds() { return guideCurveStore().builds.load(); }

// The smaller of the two values: noise 3 with threshold 2 tolerates a shift of 2.
float meanShiftTolerance(float noiseSigma, float motionThreshold) {
  return noiseSigma > motionThreshold ? motionThreshold : noiseSigma;
}

// Noise 2, factor 0.0625 and a longer side of 1024 give 0.03125 * 1024 = 32, which becomes the odd
// kernel 33.
int guideBlurKernel(float noiseSigma, float guideBlurFactor, cv::Size quarter) {
  const float side = static_cast<float>(std::max(quarter.width, quarter.height));
  return oddBoxKernel(((noiseSigma * 0.25f) * guideBlurFactor) * side);
}

// Needs at least one frame, the anchor first. With measure off every shift is 0, so no frame
// exceeds a non-negative tolerance and the confidence is left alone.
MeanShifts measureMeanShifts(const std::vector<cv::Mat>& quarterFrames, float noiseSigma, float motionThreshold,
                             bool measure, const InstanceView& instance) {
  const size_t n = quarterFrames.size();
  const float tolerance = meanShiftTolerance(noiseSigma, motionThreshold);
  const double anchorMean = cv::mean(quarterFrames[0])[0];
  // Spreads a total loss of 0.75 over the frames after the anchor: with four frames, each one out
  // of tolerance costs 0.25.
  const float step = -0.75f / static_cast<float>(n - 1);
  MeanShifts result;
  result.shifts.assign(n, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    const double mean = cv::mean(quarterFrames[i])[0];
    const float shift = measure ? static_cast<float>(anchorMean) - static_cast<float>(mean) : 0.0f;
    // A shift within tolerance is kept for brightness compensation. A larger one stays 0 in the
    // result and instead raises the common factor, which tightens the thresholds of all frames.
    if (std::fabs(shift) <= tolerance) {
      result.shifts[i] = shift;
      continue;
    }
    // A shift of 3 against a tolerance of 2 gives (3 - 2) * 4 + 1 = 5; the largest such factor
    // wins.
    result.maxShiftFactor = std::max(result.maxShiftFactor, std::fmaf(std::fabs(shift) - tolerance, 4.0f, 1.0f));
    __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\n Mean shift noted %f noiseigma %f",
                        static_cast<double>(result.maxShiftFactor), static_cast<double>(noiseSigma));
    instance.updateConfidence([step](float c) { return std::max(c + step, 0.0f); });
  }
  return result;
}

// Changes the marker in place: the AND with 255 keeps inner pixels as they are, while the border
// becomes 0 and drops out of the count.
bool highVarianceInside(cv::Mat& marker) {
  cv::Mat border = cv::Mat::zeros(marker.size(), marker.type());
  border(cv::Rect(kBorderMargin, kBorderMargin, marker.cols - 2 * kBorderMargin, marker.rows - 2 * kBorderMargin))
      .setTo(255);
  cv::bitwise_and(marker, border, marker);
  const int count = cv::countNonZero(marker);
  // A quarter of a percent of the whole image, border included: 100 x 100 pixels give 25, so 26
  // marked pixels are needed.
  const int threshold = static_cast<int>(static_cast<float>(marker.rows * marker.cols) * 0.25f / 100.0f);
  return count > threshold;
}

// Starts at 1 to leave out the anchor, whose mask is all zero. Each mask adds 0 to 1, so three
// fully static frames give 3. The masks must not be empty, or the division yields NaN.
float staticFractionSum(const std::vector<cv::Mat>& masks) {
  float sum = 0.0f;
  for (size_t k = 1; k < masks.size(); ++k) {
    const int total = static_cast<int>(masks[k].total());
    const int still = total - cv::countNonZero(masks[k]);
    sum += static_cast<float>(still) / static_cast<float>(total);
  }
  return sum;
}

void computeVectorOfMotionMasks(ProcessCall& call, const MotionMaskFunction& motionMask) {
  const size_t n = call.frameCount();

  // Quarter-size frames.
  const int64_t tResize = cv::getTickCount();
  std::vector<cv::Mat> quarterFrames(n);
  for (size_t i = 0; i < n; ++i) lynResize(call.cropsY[i], quarterFrames[i], cv::Size(), 0.0, 0.0, 0, 0);
  const int64_t tNoise = cv::getTickCount();

  const float noiseSigma = getNoiseVarianceFromImageSet(call.cropsY);
  call.noiseSigma = noiseSigma;
  const int64_t tMasks = cv::getTickCount();

  // The settings, read once.
  const ZazaDeghostingStates s = *call.deghosting;
  const int64_t tMaskPart = cv::getTickCount();
  const cv::Mat& anchorQuarter = quarterFrames[0];
#if defined(ZAZA_CHECKED) || !defined(NDEBUG)
  // The driver sends only regions of at least 118 x 118 here, so the 15-pixel border
  // of the high-variance test always fits.
  if (anchorQuarter.rows < 2 * kBorderMargin || anchorQuarter.cols < 2 * kBorderMargin) {
    throw std::logic_error("computeVectorOfMotionMasks: quarter frames below 30 x 30");
  }
#endif

  const std::vector<unsigned char>& guideCurve = processGuideCurve(s.useBrighteningCurve != 0);
  const cv::Mat motionGuide =
      makeMotionGuide(anchorQuarter, guideCurve, guideBlurKernel(noiseSigma, s.guideBlurFactor, anchorQuarter.size()));

  call.motionMasks.assign(n, cv::Mat());
  cv::Mat motionAccum(motionGuide.size(), CV_8UC1, cv::Scalar(0));
  cv::Mat highVarianceMarker(motionGuide.size(), CV_8UC1, cv::Scalar(128));

  const MeanShifts shifts =
      measureMeanShifts(quarterFrames, noiseSigma, s.motionThreshold, s.meanShiftCheck != 0, call.instance);
  const float msf = shifts.maxShiftFactor;

  call.motionMasks[0].create(motionGuide.size(), CV_8UC1);
  call.motionMasks[0].setTo(0);
  motionAccum.setTo(0);

  // The same product as in guideBlurKernel, so guide and frame are smoothed with equal kernels
  // before they are compared; change both together.
  const float frameBlurScale = (noiseSigma * 0.25f) * s.guideBlurFactor;
  for (size_t i = 1; i < n; ++i) {
    // One minus half the warp error: an error of 0.4 leaves 0.8, so a badly registered frame gets
    // lower thresholds and counts as moving sooner.
    const float frameConfidence =
        std::fmaf(EstimateWarpError(anchorQuarter, quarterFrames[i], noiseSigma), -0.5f, 1.0f);
    // A threshold of 12 with confidence 0.8 and shift factor 2 gives 4.8. The floor of 1 keeps the
    // curve centre positive when the confidence falls to 0 or below.
    const float curveCentre = std::max((s.motionThreshold * frameConfidence) / msf, 1.0f);
    const float lowVariance = (s.lowVarianceFactor * frameConfidence) / msf;
    const float highVariance = (s.highVarianceFactor * frameConfidence) / msf;
    // Passed twice below, as the gain of the motion curve and as that of the variance test.
    const float gain = i == 1 ? s.firstFrameGain : 1.0f;
    motionMask(motionGuide, quarterFrames[i], anchorQuarter, shifts.shifts[i], call.motionMasks[i], curveCentre,
               s.motionSoftness, frameBlurScale, s.maskBlurDivisor, s.maskThreshold, s.finalBlurFactor,
               s.useBrighteningCurve != 0, gain, noiseSigma, motionAccum, gain, lowVariance, highVariance,
               s.maskBlendAlpha, highVarianceMarker);
  }

  // Must follow the loop, since the call clears the border of the marker that the masks share.
  call.highVarianceObserved = highVarianceInside(highVarianceMarker);
  if (call.highVarianceObserved) {
    __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\n %s:  High Variance observed", kMaskName);
  }

  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\n%s: Total: %.2f ms\n", kMaskName,
                      msBetween(tMaskPart, cv::getTickCount()));
  __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag, "\n\t\t%s: lynResize - downsize by 4: %f ms\n", kStageName,
                      msBetween(tResize, tNoise));
  __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag, "\t\t%s: getNoiseVarianceFromImageSet: %f ms\n", kStageName,
                      msBetween(tNoise, tMasks));
  __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag, "\t\t%s: lynComputeMotionMask: %f ms\n\n", kStageName,
                      msBetween(tMasks, cv::getTickCount()));
}

void addBlendConfidence(ProcessCall& call) {
  *call.blendConfidence += staticFractionSum(call.motionMasks);
  if (call.highVarianceObserved) {
    __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag, "\n High variance reduce transform confidence");
    // Subtracts 0.2 once per call, however many frames contributed, and stops at 0.
    call.instance.updateConfidence(
        [](float c) { return static_cast<float>(std::max(static_cast<double>(c) - 0.2, 0.0)); });
  }
}

}  // namespace zaza
