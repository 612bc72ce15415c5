#include "blending/motion_mask_stage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <mutex>
#include <string>

#include "engine/resize.h"
#include "engine/segment_lut.h"
#include "support/log_capture.h"
#include "support/reference_box_blur.h"
#include "support/serial_opencv.h"
#include "support/texture.h"

namespace zaza {
namespace {

// An instance's confidence fields.
struct Confidence {
  std::atomic<uint8_t> abort{0};
  float value = 1.0f;
  uint32_t divisor = 7;
  std::mutex mutex;
  InstanceView view{&abort, &value, &divisor, &mutex};
};

// The deghosting settings a configuration with strength d gives.
ZazaDeghostingStates deghostingFor(float d) {
  ZazaDeghostingStates s;
  s.motionThreshold = 16.0f / (d + 1.0f);
  s.motionSoftness = 2.0f;
  s.guideBlurFactor = static_cast<float>(std::min(static_cast<double>(0.0015f / d), 0.01));
  s.maskBlurDivisor = std::min(std::max(d * 25.0f + d * 25.0f, 15.0f), 25.0f);
  s.maskThreshold = 1;
  s.finalBlurFactor = (1.0f - d) / 100.0f + 0.01f;
  s.meanShiftCheck = 1;
  s.useBrighteningCurve = 1;
  s.firstFrameGain = 1.3f;
  s.lowVarianceFactor = 1.75f / ((d + 1.0f) * (d + 1.0f));
  s.highVarianceFactor = 5.75f / (d + 1.0f);
  s.maskBlendAlpha = 1.0f - d;
  return s;
}

std::vector<cv::Mat> flatFrames(std::initializer_list<int> values, cv::Size size = cv::Size(40, 30)) {
  std::vector<cv::Mat> frames;
  for (int v : values) frames.emplace_back(size, CV_8UC1, cv::Scalar(v));
  return frames;
}

TEST(MeanShifts, ToleranceIsTheNoiseCappedByTheThreshold) {
  EXPECT_EQ(meanShiftTolerance(3.0f, 8.0f), 3.0f);
  EXPECT_EQ(meanShiftTolerance(8.0f, 8.0f), 8.0f);
  EXPECT_EQ(meanShiftTolerance(12.5f, 8.0f), 8.0f);
}

// Shifts beyond the tolerance are passed as 0, raise the factor that divides every
// frame's thresholds, are logged and lower the confidence by 0.75 / (n - 1); shifts
// within it are passed with their sign.
TEST(MeanShifts, ShiftsBeyondTheTolerance) {
  const struct {
    const char* name;
    std::vector<cv::Mat> frames;
    bool measure;
    float startConfidence;
    std::vector<float> shifts;
    float factor;
    float confidence;
    int lines;
  } cases[] = {
      // sigma 3 and threshold 8: tolerance 3; a frame 10 darker: (10 - 3) * 4 + 1.
      {"one of five shifted", flatFrames({100, 100, 90, 100, 100}), true, 1.0f, {0, 0, 0, 0, 0}, 29.0f, 0.8125f, 1},
      {"two frames", flatFrames({100, 110}), true, 1.0f, {0, 0}, 29.0f, 0.25f, 1},
      {"never below 0", flatFrames({100, 110}), true, 0.1f, {0, 0}, 29.0f, 0.0f, 1},
      {"the largest factor", flatFrames({100, 95, 112}), true, 1.0f, {0, 0, 0}, 37.0f, 0.25f, 2},
      {"at the tolerance", flatFrames({100, 97, 103}), true, 1.0f, {0, 3, -3}, 1.0f, 1.0f, 0},
      {"not measured", flatFrames({100, 50, 200}), false, 1.0f, {0, 0, 0}, 1.0f, 1.0f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Confidence conf;
    conf.value = c.startConfidence;
    zaza_test::LogCapture log;
    const MeanShifts m = measureMeanShifts(c.frames, 3.0f, 8.0f, c.measure, conf.view);
    EXPECT_EQ(m.shifts, c.shifts);
    EXPECT_EQ(m.maxShiftFactor, c.factor);
    EXPECT_EQ(conf.value, c.confidence);
    const auto lines = log.find("Mean shift noted");
    ASSERT_EQ(static_cast<int>(lines.size()), c.lines);
    if (!lines.empty()) {
      // Each line gives the factor as it stands after that frame.
      char expected[80];
      std::snprintf(expected, sizeof expected, "\n Mean shift noted %f noiseigma 3.000000",
                    static_cast<double>(c.factor));
      EXPECT_EQ(lines.back().tag, "zq");
      EXPECT_EQ(lines.back().message, expected);
    }
  }
}

TEST(GuideBlurKernel, FromTheNoiseAndTheLargerSide) {
  const struct {
    float sigma, factor;
    cv::Size quarter;
    int kernel;
  } cases[] = {
      {2.0f, 0.01f, {1000, 750}, 5},
      {2.0f, 0.01f, {150, 100}, 1},            // 0.75, truncated: no blur
      {8.0f, 0.0078125f, {96, 128}, 3},        // exactly 2.0
      {1e30f, 0.01f, {1000, 750}, INT32_MAX},  // saturates instead of overflowing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(guideBlurKernel(c.sigma, c.factor, c.quarter), c.kernel) << c.sigma << " " << c.quarter;
  }
}

// The threshold is a quarter of a percent of the area, 1875 on 1000 x 750; pixels in
// the 15-pixel margin never count and are cleared.
TEST(HighVariance, CountInsideTheMargin) {
  const struct {
    int inside;
    bool observed;
  } cases[] = {{0, false}, {1875, false}, {1876, true}};
  for (const auto& c : cases) {
    cv::Mat marker(750, 1000, CV_8UC1, cv::Scalar(0));
    marker.rowRange(0, 15).setTo(128);
    marker.rowRange(735, 750).setTo(128);
    marker.colRange(0, 15).setTo(128);
    marker.colRange(985, 1000).setTo(128);
    for (int k = 0; k < c.inside; ++k) marker.at<uint8_t>(15 + k / 970, 15 + k % 970) = 128;
    EXPECT_EQ(highVarianceInside(marker), c.observed) << c.inside;
    EXPECT_EQ(cv::countNonZero(marker), c.inside);
  }
}

TEST(BlendConfidence, StaticFractionsOfTheRegisteredFrames) {
  const cv::Size q(40, 30);
  const cv::Mat still(q, CV_8UC1, cv::Scalar(0)), moving(q, CV_8UC1, cv::Scalar(255));
  cv::Mat half = still.clone();
  half.rowRange(0, 15).setTo(1);
  EXPECT_EQ(staticFractionSum({still, still, still, still}), 3.0f);
  EXPECT_EQ(staticFractionSum({moving, moving, moving}), 0.0f);  // the anchor's mask is not counted
  EXPECT_EQ(staticFractionSum({moving, still, half}), 1.5f);
}

// The sum lands on the driver's value; high variance costs 0.2 of the confidence,
// in double precision and never below 0.
TEST(BlendConfidence, HighVariancePenalty) {
  const cv::Size q(40, 30);
  const struct {
    bool highVariance;
    float start, after;
  } cases[] = {
      {false, 1.0f, 1.0f}, {true, 1.0f, 0.8f}, {true, 0.7f, static_cast<float>(0.7f - 0.2)}, {true, 0.1f, 0.0f}};
  for (const auto& c : cases) {
    Confidence conf;
    conf.value = c.start;
    ProcessCall call;
    call.instance = conf.view;
    float blend = 0.0f;
    call.blendConfidence = &blend;
    call.motionMasks = {cv::Mat(q, CV_8UC1, cv::Scalar(0)), cv::Mat(q, CV_8UC1, cv::Scalar(0))};
    call.highVarianceObserved = c.highVariance;
    zaza_test::LogCapture log;
    addBlendConfidence(call);
    EXPECT_EQ(blend, 1.0f);
    EXPECT_EQ(conf.value, c.after);
    EXPECT_EQ(log.find("\n High variance reduce transform confidence").size(), c.highVariance ? 1u : 0u);
  }
}

// The arguments of one mask call, as the stage passed them.
struct MaskCall {
  const uint8_t* guide;
  const uint8_t* frame;
  const uint8_t* anchor;
  float meanShift;
  cv::Mat* mask;
  float curveCentre, curveSoftness, frameBlurScale, maskBlurDivisor;
  unsigned char maskThreshold;
  float finalBlurFactor;
  bool useCurve;
  float curveGain, noiseSigma;
  cv::Mat* accum;
  float varianceGain, lowVariance, highVariance, alpha;
  cv::Mat* marker;
  int accumNonZero;
};

struct StageRun {
  Confidence conf;
  ZazaDeghostingStates settings = deghostingFor(0.5f);
  std::vector<cv::Mat> crops;
  float blend = 0.0f;
  ProcessCall call;
  std::vector<MaskCall> calls;
  cv::Mat firstGuide;  // the guide as the first mask call saw it

  explicit StageRun(std::vector<cv::Mat> lumaCrops) : crops(std::move(lumaCrops)) {
    call.instance = conf.view;
    call.deghosting = &settings;
    call.blendConfidence = &blend;
    call.cropsY = crops;
  }

  void run() {
    computeVectorOfMotionMasks(
        call, [this](const cv::Mat& guide, const cv::Mat& frame, const cv::Mat& anchor, float meanShift, cv::Mat& mask,
                     float a6, float a7, float a8, float a9, unsigned char a10, float a11, bool a12, float a13,
                     float a14, cv::Mat& accum, float a16, float a17, float a18, float a19, cv::Mat& marker) {
          if (calls.empty()) firstGuide = guide.clone();
          calls.push_back(
              MaskCall{guide.data, frame.data, anchor.data, meanShift, &mask, a6,      a7,
                       a8,         a9,         a10,         a11,       a12,   a13,     a14,
                       &accum,     a16,        a17,         a18,       a19,   &marker, cv::countNonZero(accum)});
          mask.create(guide.size(), CV_8UC1);
          mask.setTo(static_cast<int>(calls.size()));
          accum.setTo(7);  // the running map carries over to the next frame
        });
  }
};

// Crops of 240 x 200 (quarter 60 x 50): flat 100, frame 2 brighter by 40 in a band of
// columns that misses the corner patches, so its quarter mean is 12 above the anchor's.
std::vector<cv::Mat> cropsWithOneShiftedFrame() {
  std::vector<cv::Mat> crops;
  for (int i = 0; i < 4; ++i) crops.emplace_back(200, 240, CV_8UC1, cv::Scalar(100));
  crops[2].colRange(100, 172).setTo(140);
  return crops;
}

// What every mask call receives: the shared guide, running map and marker, each frame's
// own quarter image and mask, firstFrameGain for frame 1 only, and thresholds divided
// by the largest shift factor of the burst.
TEST(MotionMaskStage, ArgumentsOfTheMaskCalls) {
  StageRun r(cropsWithOneShiftedFrame());
  zaza_test::LogCapture log;
  r.run();
  const ZazaDeghostingStates& s = r.settings;
  // Flat, noise-free frames: no measure reaches the fall-back's 25, so sigma is 5 and
  // the tolerance 5; the shift of 12 gives (12 - 5) * 4 + 1 = 29 and costs 0.75 / 3.
  EXPECT_EQ(r.call.noiseSigma, 5.0f);
  EXPECT_EQ(r.conf.value, 0.75f);
  ASSERT_EQ(log.find("Mean shift noted").size(), 1u);
  EXPECT_EQ(log.find("Mean shift noted")[0].message, "\n Mean shift noted 29.000000 noiseigma 5.000000");

  ASSERT_EQ(r.calls.size(), 3u);
  ASSERT_EQ(r.call.motionMasks.size(), 4u);
  EXPECT_EQ(r.call.motionMasks[0].size(), cv::Size(60, 50));
  EXPECT_EQ(cv::countNonZero(r.call.motionMasks[0]), 0);
  for (size_t k = 0; k < r.calls.size(); ++k) {
    const MaskCall& c = r.calls[k];
    SCOPED_TRACE(k + 1);
    EXPECT_EQ(c.guide, r.calls[0].guide);
    EXPECT_EQ(c.accum, r.calls[0].accum);
    EXPECT_EQ(c.marker, r.calls[0].marker);
    EXPECT_NE(c.frame, c.anchor);
    EXPECT_EQ(c.mask, &r.call.motionMasks[k + 1]);
    EXPECT_EQ(cv::countNonZero(r.call.motionMasks[k + 1] != static_cast<int>(k + 1)), 0);
    EXPECT_EQ(c.accumNonZero, k == 0 ? 0 : 60 * 50);  // cleared before the first call only
    EXPECT_EQ(c.meanShift, 0.0f);
    // The corner patches agree, so every frame's confidence is 1.
    EXPECT_EQ(c.curveCentre, 1.0f);  // 10.67 / 29, raised to 1
    EXPECT_EQ(c.lowVariance, s.lowVarianceFactor / 29.0f);
    EXPECT_EQ(c.highVariance, s.highVarianceFactor / 29.0f);
    EXPECT_EQ(c.frameBlurScale, (5.0f * 0.25f) * s.guideBlurFactor);
    EXPECT_EQ(c.curveGain, k == 0 ? 1.3f : 1.0f);
    EXPECT_EQ(c.varianceGain, c.curveGain);
    EXPECT_EQ(c.noiseSigma, 5.0f);
    EXPECT_EQ(c.curveSoftness, 2.0f);
    EXPECT_EQ(c.maskBlurDivisor, 25.0f);
    EXPECT_EQ(c.maskThreshold, 1);
    EXPECT_EQ(c.finalBlurFactor, s.finalBlurFactor);
    EXPECT_TRUE(c.useCurve);
    EXPECT_EQ(c.alpha, 0.5f);
  }
}

// The guide is the anchor's quarter frame through the process-wide guide curve, then
// box-blurred with the kernel of the noise level and the larger quarter side, fitted
// to the image; a kernel below 2 leaves the curve's output as it is.
// OpenCV's own threads stay off while the texture is made.
class MotionGuide : public zaza_test::SerialOpenCV {};

TEST_F(MotionGuide, AnchorThroughTheCurveThenBlurred) {
  // Identical frames: sigma falls back to 5, so the kernel is 75 x guideBlurFactor.
  const struct {
    float guideBlurFactor;
    int kernel;
  } cases[] = {{0.0005f, 1}, {0.05f, 3}, {0.1f, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.guideBlurFactor);
    const cv::Mat frame = zaza_test::texture(200, 240, 11, 2.0);
    StageRun r({frame, frame.clone(), frame.clone()});
    r.settings.guideBlurFactor = c.guideBlurFactor;
    r.run();
    ASSERT_EQ(r.calls.size(), 2u);
    ASSERT_EQ(r.call.noiseSigma, 5.0f);

    cv::Mat quarter;
    lynResize(frame, quarter, cv::Size(), 0.0, 0.0, 0, 0);
    const std::vector<unsigned char>& curve = processGuideCurve(true);
    std::vector<unsigned char> base(32);
    std::vector<signed char> slope(32);
    buildSegmentLUT(curve.data(), base.data(), slope.data());
    cv::Mat expected(quarter.size(), CV_8UC1);
    for (int y = 0; y < 50; ++y) {
      for (int x = 0; x < 60; ++x)
        expected.at<uint8_t>(y, x) = evalSegmentLUT(base.data(), slope.data(), quarter.at<uint8_t>(y, x));
    }
    if (c.kernel > 1) expected = zaza_test::referenceBoxBlur(expected, cv::Size(c.kernel, c.kernel));
    ASSERT_EQ(r.firstGuide.size(), expected.size());
    EXPECT_EQ(cv::norm(r.firstGuide, expected, cv::NORM_INF), 0.0);
  }
}

// Without a shift the centre is the threshold itself; the warp error of a frame whose
// corner patches disagree lowers all of its thresholds alike.
TEST(MotionMaskStage, ThresholdsFollowTheFramesConfidence) {
  std::vector<cv::Mat> crops;
  for (int i = 0; i < 3; ++i) crops.emplace_back(200, 240, CV_8UC1, cv::Scalar(100));
  crops[2](cv::Rect(64, 64, 32, 32)).setTo(150);  // quarter (16, 16) to (23, 23): the top-left patch
  StageRun r(crops);
  r.run();
  ASSERT_EQ(r.calls.size(), 2u);
  const ZazaDeghostingStates& s = r.settings;
  EXPECT_EQ(r.calls[0].curveCentre, s.motionThreshold);
  EXPECT_EQ(r.calls[0].lowVariance, s.lowVarianceFactor);
  const MaskCall& c = r.calls[1];
  EXPECT_LT(c.curveCentre, s.motionThreshold);
  EXPECT_GT(c.curveCentre, 1.0f);
  const float confidence = c.curveCentre / s.motionThreshold;
  EXPECT_NEAR(c.lowVariance, s.lowVarianceFactor * confidence, 1e-6f);
  EXPECT_NEAR(c.highVariance, s.highVarianceFactor * confidence, 1e-6f);
  EXPECT_EQ(r.conf.value, 1.0f);
}

// The stage's own lines after the masks.
TEST(MotionMaskStage, LogLines) {
  StageRun r(cropsWithOneShiftedFrame());
  zaza_test::LogCapture log;
  r.run();
  const auto lines = log.lines();
  ASSERT_GE(lines.size(), 4u);
  const auto& total = lines[lines.size() - 4];
  EXPECT_EQ(total.tag, "zq");
  EXPECT_EQ(total.message.rfind("\nlynComputeMotionMask: Total: ", 0), 0u) << total.message;
  const char* const stageLines[] = {"\n\t\tcomputeVectorOfMotionMasks: lynResize - downsize by 4: ",
                                    "\t\tcomputeVectorOfMotionMasks: getNoiseVarianceFromImageSet: ",
                                    "\t\tcomputeVectorOfMotionMasks: lynComputeMotionMask: "};
  const char* const endings[] = {" ms\n", " ms\n", " ms\n\n"};
  for (int k = 0; k < 3; ++k) {
    const auto& l = lines[lines.size() - 3 + k];
    EXPECT_EQ(l.tag, "tolumfnr");
    ASSERT_EQ(l.message.rfind(stageLines[k], 0), 0u) << l.message;
    const std::string rest = l.message.substr(std::string(stageLines[k]).size());
    double ms = -1.0;
    EXPECT_EQ(std::sscanf(rest.c_str(), "%lf", &ms), 1);
    EXPECT_GE(ms, 0.0);
    EXPECT_EQ(rest.substr(rest.find(' ')), endings[k]);
    EXPECT_EQ(rest.find('.') + 7, rest.find(' '));  // "%f"
  }
}

}  // namespace
}  // namespace zaza
