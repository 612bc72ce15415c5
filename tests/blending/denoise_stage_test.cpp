#include "blending/denoise_stage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <limits>
#include <mutex>

#include "support/log_capture.h"

namespace zaza {
namespace {

ZazaDtfStates dtfStates(float lms, float y, float c) {
  ZazaDtfStates s;
  s.localMotionSmoothing = lms;
  s.dtfYStrength = y;
  s.dtfChromaStrength = c;
  return s;
}

const cv::Size kCrop(640, 480), kChromaCrop(320, 240);

TEST(DenoiseValues, SkipTest) {
  EXPECT_TRUE(denoiseNeeded(1, -1.0f));
  EXPECT_TRUE(denoiseNeeded(1, 0.0f));
  EXPECT_FALSE(denoiseNeeded(3, 2.0f));
  EXPECT_TRUE(denoiseNeeded(3, 2.0001f));
  EXPECT_FALSE(denoiseNeeded(3, std::numeric_limits<float>::quiet_NaN()));
}

TEST(DenoiseValues, StrengthFromTheNoise) {
  const ZazaDtfStates dtf = dtfStates(0.5f, 1.0f, 1.0f);
  const struct {
    size_t n;
    float sigma;
    float s;
  } cases[] = {{1, -1.0f, 3.0f}, {3, 4.0f, 1.0f}, {3, 20.0f, 3.0f}, {3, 1.0f, 1.0f / 3.0f}, {3, 2.5f, 0.625f}};
  for (const auto& c : cases) {
    EXPECT_EQ(denoiseValues(c.n, c.sigma, 0.0f, 1.0f, dtf, kCrop, kChromaCrop).s, c.s) << c.sigma;
  }
  // One frame: no confidence, so the scale is half of s (3), or 3/8 of it with a
  // strength of 0.
  EXPECT_EQ(denoiseValues(1, -1.0f, 0.0f, 1.0f, dtf, kCrop, kChromaCrop).spatialScale, 1.5f);
  EXPECT_EQ(denoiseValues(1, -1.0f, 0.0f, 1.0f, dtfStates(0.5f, 0.0f, 1.0f), kCrop, kChromaCrop).spatialScale, 1.125f);
  EXPECT_EQ(denoiseValues(1, -1.0f, 0.0f, 1.0f, dtfStates(0.5f, 1.0f, 0.0f), kCrop, kChromaCrop).spatialScale, 1.125f);
  // Four frames, a full confidence: (1 - 0.25) * 0.5 * s / 2.
  EXPECT_EQ(denoiseValues(4, 8.0f, 3.0f, 1.0f, dtf, kCrop, kChromaCrop).spatialScale, 0.375f);
}

// The net confidence in 1/32 selects the path (at most 3 low, 28 or more high), the
// base share of the balancing and the relief of the high path.
TEST(DenoiseValues, ConfidenceSteps) {
  const ZazaDtfStates dtf = dtfStates(0.5f, 1.0f, 1.0f);
  const struct {
    float net;
    int orig, remapped;
    float relief;
  } cases[] = {{0.0f, 0, 0, 0.0f},     {0.12f, 3, 3, 0.0f},       {0.125f, 4, 4, 0.0f},
               {0.875f, 28, 17, 0.0f}, {0.9375f, 30, 20, 0.375f}, {1.0f, 32, 32, 0.875f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.net);
    const DenoiseValues v = denoiseValues(2, 8.0f, c.net, 1.0f, dtf, kCrop, kChromaCrop);
    EXPECT_EQ(v.netBlendConfidence, c.net);
    EXPECT_EQ(v.origintresultBlendConfidence, c.orig);
    EXPECT_EQ(v.newintblendconfidence, c.remapped);
    EXPECT_EQ(v.strengthRelief, c.relief);
  }
  // The instance's confidence scales the average of the frames' static fractions.
  const DenoiseValues v = denoiseValues(5, 8.0f, 2.0f, 0.25f, dtf, kCrop, kChromaCrop);
  EXPECT_EQ(v.avgConf, 0.5f);
  EXPECT_EQ(v.netBlendConfidence, 0.125f);
  EXPECT_EQ(v.origintresultBlendConfidence, 4);
}

TEST(DenoiseValues, Remap) {
  const int in[] = {6, 10, 27, 31, -5, 40};
  const int out[] = {5, 6, 17, 26, 0, 32};  // out-of-range indices are held to the table
  for (int i = 0; i < 6; ++i) EXPECT_EQ(blendConfidenceRemap(in[i]), out[i]) << in[i];
}

TEST(DenoiseValues, MaskLiftAndBalanceBase) {
  EXPECT_EQ(denoiseValues(2, 8.0f, 1.0f, 1.0f, dtfStates(0.5f, 0.0f, 0.0f), kCrop, kChromaCrop).maskLift, 128);
  EXPECT_EQ(denoiseValues(2, 8.0f, 1.0f, 1.0f, dtfStates(0.5f, 2.0f, 1.0f), kCrop, kChromaCrop).maskLift, 43);
  EXPECT_EQ(denoiseValues(2, 8.0f, 1.0f, 1.0f, dtfStates(0.5f, -1.0f, -1.0f), kCrop, kChromaCrop).maskLift, INT32_MAX);
  const struct {
    float lms;
    int orig;
    unsigned base;
  } cases[] = {
      {1.7f, 6, 12}, {1.7f, 10, 18}, {1.7f, 11, 20}, {0.0f, 32, 20}, {std::numeric_limits<float>::infinity(), 0, 0}};
  for (const auto& c : cases) {
    const float net = static_cast<float>(c.orig) / 32.0f;
    const DenoiseValues v = denoiseValues(2, 8.0f, net, 1.0f, dtfStates(c.lms, 1.0f, 1.0f), kCrop, kChromaCrop);
    ASSERT_EQ(v.origintresultBlendConfidence, c.orig);
    EXPECT_EQ(v.balanceBase, c.base) << c.lms << " " << c.orig;
  }
}

TEST(DenoiseValues, BalancingOutputs) {
  const ZazaDtfStates dtf = dtfStates(0.5f, 1.0f, 1.0f);
  const struct {
    size_t n;
    float net;
    unsigned frames;
    float confidence;
  } cases[] = {{5, 0.6f, 4, 2.4f},
               {5, 0.5f, 3, 2.0f},
               {2, 0.3f, 1, 0.3f},
               // Beyond ten frames only the ten averaged count; the confidence still
               // sums over every registered frame.
               {10, 0.75f, 9, 6.75f},
               {11, 0.75f, 9, 7.5f},
               {12, 0.75f, 9, 8.25f},
               {12, 0.5f, 8, 5.5f},
               {3, 0.25f, 1, 0.5f}};
  for (const auto& c : cases) {
    const DenoiseValues v =
        denoiseValues(c.n, 8.0f, c.net * static_cast<float>(c.n - 1), 1.0f, dtf, kCrop, kChromaCrop);
    EXPECT_EQ(v.balancedFrames, c.frames) << c.n << " " << c.net;
    EXPECT_FLOAT_EQ(v.balancedConfidence, c.confidence) << c.n << " " << c.net;
  }
}

TEST(DenoiseValues, SigmasFromTheCropSizes) {
  const FilterSigmas s = filterSigmas(1.0f, cv::Size(4000, 3000), cv::Size(2000, 1500));
  EXPECT_EQ(s.spatialY, 24.0f);
  EXPECT_EQ(s.spatialVU, 4.0f);
  EXPECT_EQ(s.rangeSigmaBase, 6.0f);
  const FilterSigmas small = filterSigmas(0.1f, cv::Size(640, 480), cv::Size(320, 240));
  EXPECT_EQ(small.spatialY, 1.0f);
  EXPECT_EQ(small.spatialVU, 1.0f);
  EXPECT_EQ(small.rangeSigmaBase, 1.0f);
}

// One recorded filter call.
struct FilterRecord {
  const uint8_t *guide, *srcY, *srcVU, *dstY, *dstVU;
  double sY, rY, sVU, rVU;
  cv::Mat mask;
  int iterations;
};

// A process call of n frames of 160 x 120 at the stage: frame i has luma 100 + 10 i,
// the output crops hold 150 (chroma 90, 160), the weight map is 200 everywhere.
struct StageFixture {
  std::atomic<uint8_t> abort{0};
  float confidence = 1.0f;
  uint32_t divisor = 7;
  std::mutex mutex;
  ZazaDtfStates dtf = dtfStates(1.7f, 1.0f, 2.0f);
  float blend;
  unsigned nBlended = 77;
  ProcessCall call;
  std::vector<FilterRecord> calls;
  bool aborting = false;

  StageFixture(size_t n, float blendSum, float residualSigma, cv::Size size = cv::Size(160, 120)) : blend(blendSum) {
    call.instance = InstanceView{&abort, &confidence, &divisor, &mutex};
    call.dtf = &dtf;
    call.blendConfidence = &blend;
    call.nFramesBlended = &nBlended;
    call.goodRoi = cv::Rect(0, 0, size.width & ~1, size.height & ~1);
    const cv::Rect chroma(0, 0, call.goodRoi.width / 2, call.goodRoi.height / 2);
    for (size_t i = 0; i < n; ++i) {
      call.framesY.emplace_back(size, CV_8UC1, cv::Scalar(100 + 10 * static_cast<int>(i)));
      call.framesVU.emplace_back(size.height / 2, size.width / 2, CV_8UC2, cv::Scalar(120, 130));
      call.cropsY.push_back(call.framesY.back()(call.goodRoi));
      call.cropsVU.push_back(call.framesVU.back()(chroma));
    }
    call.outY = cv::Mat(size, CV_8UC1, cv::Scalar(150));
    call.outVU = cv::Mat(size.height / 2, size.width / 2, CV_8UC2, cv::Scalar(90, 160));
    call.outCropY = call.outY(call.goodRoi);
    call.outCropVU = call.outVU(chroma);
    call.residualSigma = residualSigma;
    if (n > 1) call.weightMap = cv::Mat((size.height + 3) / 4, (size.width + 3) / 4, CV_8UC1, cv::Scalar(200));
  }

  bool run() {
    return denoiseAndMix(
        call, [this] { return aborting; },
        [this](const cv::Mat& guide, const cv::Mat& srcY, const cv::Mat& srcVU, cv::Mat& dstY, cv::Mat& dstVU,
               double sY, double rY, double sVU, double rVU, const cv::Mat& mask, int iterations) {
          calls.push_back(FilterRecord{guide.data, srcY.data, srcVU.data, dstY.data, dstVU.data, sY, rY, sVU, rVU,
                                       mask.clone(), iterations});
        });
  }

  DenoiseValues values() const {
    return denoiseValues(call.frameCount(), call.residualSigma, blend, confidence, dtf, call.outCropY.size(),
                         call.outCropVU.size());
  }
};

bool allOf(const cv::Mat& m, int value) { return !m.empty() && cv::countNonZero(m != value) == 0; }

// Calls 2 and 3: the temporal result filtered in place twice, the second time with
// the weight map lifted in place; then the anchor averaging of the whole planes.
TEST(DenoiseStage, LowConfidencePath) {
  StageFixture f(3, 0.2f, 8.0f);  // net 0.1: 3 in 1/32
  const DenoiseValues v = f.values();
  ASSERT_EQ(v.origintresultBlendConfidence, 3);
  ASSERT_TRUE(f.run());
  ASSERT_EQ(f.calls.size(), 2u);
  const float r = v.sigmas.rangeSigmaBase;
  for (const FilterRecord& c : f.calls) {
    EXPECT_EQ(c.guide, f.call.outCropY.data);
    EXPECT_EQ(c.srcY, f.call.outCropY.data);
    EXPECT_EQ(c.dstY, f.call.outCropY.data);
    EXPECT_EQ(c.srcVU, f.call.outCropVU.data);
    EXPECT_EQ(c.dstVU, f.call.outCropVU.data);
    EXPECT_EQ(c.sY, v.sigmas.spatialY);
    EXPECT_EQ(c.sVU, v.sigmas.spatialVU);
    EXPECT_EQ(c.iterations, 1);
  }
  EXPECT_EQ(f.calls[0].rY, r * 2.0f);
  EXPECT_EQ(f.calls[0].rVU, r * 3.0f);
  EXPECT_TRUE(allOf(f.calls[0].mask, 200));
  EXPECT_EQ(f.calls[1].rY, r);
  EXPECT_EQ(f.calls[1].rVU, r);
  EXPECT_TRUE(allOf(f.calls[1].mask, 243));  // 200 + 128 / 3, rounded
  EXPECT_TRUE(allOf(f.call.weightMap, 243));
  EXPECT_TRUE(allOf(f.call.outY, (150 + 100) >> 1));
  EXPECT_EQ(f.call.outVU.at<cv::Vec2b>(5, 5), cv::Vec2b((90 + 120) >> 1, (160 + 130) >> 1));
  EXPECT_EQ(f.blend, 1.0f);
  EXPECT_EQ(f.nBlended, 1u);
}

// Calls 4 and 5 in place, the second with the lifted map in a work image, then call
// 7: the anchor denoised alone into frame 1's crops with an all-255 mask; then the
// balancing of the crops.
TEST(DenoiseStage, MiddlePath) {
  StageFixture f(3, 1.0f, 8.0f);  // net 0.5: 16 in 1/32
  const DenoiseValues v = f.values();
  ASSERT_EQ(v.origintresultBlendConfidence, 16);
  ASSERT_TRUE(f.run());
  ASSERT_EQ(f.calls.size(), 3u);
  const float r = v.sigmas.rangeSigmaBase;
  EXPECT_EQ(f.calls[0].rY, r * 2.0f);
  EXPECT_EQ(f.calls[0].rVU, r * 3.0f);
  EXPECT_TRUE(allOf(f.calls[0].mask, 200));
  EXPECT_EQ(f.calls[1].rY, r);
  EXPECT_TRUE(allOf(f.calls[1].mask, 243));
  EXPECT_TRUE(allOf(f.call.weightMap, 200));  // the map itself is not lifted
  const FilterRecord& anchorPass = f.calls[2];
  const float p = std::sqrt(3.0f);
  EXPECT_EQ(anchorPass.guide, f.call.outCropY.data);
  EXPECT_EQ(anchorPass.srcY, f.call.cropsY[0].data);
  EXPECT_EQ(anchorPass.srcVU, f.call.cropsVU[0].data);
  EXPECT_EQ(anchorPass.dstY, f.call.cropsY[1].data);
  EXPECT_EQ(anchorPass.dstVU, f.call.cropsVU[1].data);
  EXPECT_EQ(anchorPass.sY, v.sigmas.spatialY * p);
  EXPECT_EQ(anchorPass.rY, r * p);
  EXPECT_EQ(anchorPass.sVU, v.sigmas.spatialVU * p);
  EXPECT_EQ(anchorPass.rVU, r * p);
  EXPECT_TRUE(allOf(anchorPass.mask, 255));
  EXPECT_EQ(anchorPass.mask.size(), f.call.weightMap.size());
  EXPECT_EQ(anchorPass.iterations, 2);
  // Balancing: keep 10 + (200 + 32) >> 6 = 13; mix 1.85 * 16 held to 20 of frame 1
  // (110, as the recording filter leaves it) against the anchor (100): s = 106.
  EXPECT_TRUE(allOf(f.call.outCropY, ((32 - 13) * 106 + 13 * 150 + 16) >> 5));
  EXPECT_EQ(f.blend, 1.0f);
  EXPECT_EQ(f.nBlended, 1u);  // net 0.5: max(n - 2, 1)
}

// Call 6 with the relief of the strengths, then call 7 and the balancing.
TEST(DenoiseStage, HighConfidencePath) {
  StageFixture f(5, 4.0f, 8.0f);  // net 1: 32 in 1/32, relief 0.875
  const DenoiseValues v = f.values();
  ASSERT_EQ(v.origintresultBlendConfidence, 32);
  ASSERT_TRUE(f.run());
  ASSERT_EQ(f.calls.size(), 2u);
  const float r = v.sigmas.rangeSigmaBase;
  EXPECT_EQ(f.calls[0].rY, r * std::fmaf(-1.0f, 0.875f, 2.0f));
  EXPECT_EQ(f.calls[0].rVU, r * std::fmaf(-2.0f, 0.875f, 3.0f));
  EXPECT_TRUE(allOf(f.calls[0].mask, 200));
  EXPECT_EQ(f.calls[0].iterations, 1);
  EXPECT_EQ(f.calls[1].dstY, f.call.cropsY[1].data);
  EXPECT_EQ(f.calls[1].rY, r * std::sqrt(5.0f));
  EXPECT_TRUE(allOf(f.calls[1].mask, 255));
  EXPECT_TRUE(allOf(f.call.outCropY, 150));  // a keep weight of 32 leaves the result
  EXPECT_EQ(f.blend, 4.0f);
  EXPECT_EQ(f.nBlended, 4u);
}

// One frame: call 1 from the anchor's crops into the output crops with sigmas scaled by
// sqrt(nSharpestFramesSelected) and a mask covering every pixel; the anchor's odd last
// row and column go to the output unfiltered, so the averaging keeps them.
TEST(DenoiseStage, SingleFrame) {
  StageFixture f(1, 0.0f, -1.0f, cv::Size(65, 49));
  f.call.outCropY.setTo(100);  // the driver's copy of the anchor
  f.call.outCropVU.setTo(cv::Scalar(120, 130));
  const DenoiseValues v = f.values();
  zaza_test::LogCapture log;
  ASSERT_TRUE(f.run());
  ASSERT_EQ(f.calls.size(), 1u);
  const FilterRecord& c = f.calls[0];
  const float q = std::sqrt(7.0f);
  const float r = v.sigmas.rangeSigmaBase;
  EXPECT_EQ(c.guide, f.call.outCropY.data);
  EXPECT_EQ(c.srcY, f.call.cropsY[0].data);
  EXPECT_EQ(c.srcVU, f.call.cropsVU[0].data);
  EXPECT_EQ(c.dstY, f.call.outCropY.data);
  EXPECT_EQ(c.dstVU, f.call.outCropVU.data);
  EXPECT_EQ(c.sY, v.sigmas.spatialY * q);
  EXPECT_EQ(c.rY, 2.0f * (r * q));
  EXPECT_EQ(c.sVU, v.sigmas.spatialVU * q);
  EXPECT_EQ(c.rVU, 3.0f * (r * q));
  EXPECT_EQ(c.mask.size(), cv::Size(16, 12));  // ceil of 64 x 48 / 4
  EXPECT_TRUE(allOf(c.mask, 255));
  EXPECT_EQ(c.iterations, 2);
  EXPECT_TRUE(allOf(f.call.outY, 100));
  EXPECT_EQ(f.blend, 1.0f);
  EXPECT_EQ(f.nBlended, 1u);
  const auto lines = log.find("Net blend confidence");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].tag, "tolumfnr");
  EXPECT_EQ(lines[0].message,
            "\n Net blend confidence 0.000000 noisesigma -1.000000 origintresultBlendConfidence 0 "
            "newintblendconfidence 0");
}

// Sizes that are not a multiple of 4 get a mask with the last partial block.
TEST(DenoiseStage, SingleFrameMaskCoversEveryPixel) {
  StageFixture f(1, 0.0f, -1.0f, cv::Size(642, 482));
  ASSERT_TRUE(f.run());
  ASSERT_EQ(f.calls.size(), 1u);
  EXPECT_EQ(f.calls[0].mask.size(), cv::Size(161, 121));
}

// The skip road filters nothing and counts the frames the average blended.
TEST(DenoiseStage, SkipRoad) {
  const struct {
    size_t n;
    float sigma;
    unsigned blended;
  } cases[] = {{3, 2.0f, 2}, {12, 1.0f, 9}, {2, std::numeric_limits<float>::quiet_NaN(), 1}};
  for (const auto& c : cases) {
    StageFixture f(c.n, 1.5f, c.sigma);
    zaza_test::LogCapture log;
    EXPECT_TRUE(f.run());
    EXPECT_TRUE(f.calls.empty());
    EXPECT_EQ(f.nBlended, c.blended);
    EXPECT_EQ(f.blend, 1.5f);
    EXPECT_TRUE(allOf(f.call.outY, 150));
    EXPECT_TRUE(log.find("Net blend confidence").empty());
  }
}

TEST(DenoiseStage, AbortBeforeAnyFilterCall) {
  for (size_t n : {1u, 3u}) {
    StageFixture f(n, 1.0f, 8.0f);
    f.aborting = true;
    EXPECT_FALSE(f.run());
    EXPECT_TRUE(f.calls.empty());
    EXPECT_EQ(f.blend, 1.0f);
    EXPECT_EQ(f.nBlended, 77u);
    EXPECT_TRUE(allOf(f.call.outY, 150));
  }
}

// The host passing the anchor's buffer again as frame 1: the denoised anchor goes to a
// work image, and the balancing still reads the raw anchor.
TEST(DenoiseStage, FrameOneSharingTheAnchorsBuffer) {
  StageFixture f(3, 1.0f, 8.0f);
  f.call.framesY[1] = f.call.framesY[0];
  f.call.framesVU[1] = f.call.framesVU[0];
  f.call.cropsY[1] = f.call.cropsY[0];
  f.call.cropsVU[1] = f.call.cropsVU[0];
  ASSERT_TRUE(f.run());
  ASSERT_EQ(f.calls.size(), 3u);
  EXPECT_NE(f.calls[2].dstY, f.call.cropsY[0].data);
  EXPECT_NE(f.calls[2].dstVU, f.call.cropsVU[0].data);
  EXPECT_TRUE(allOf(f.call.framesY[0], 100));
}

}  // namespace
}  // namespace zaza
