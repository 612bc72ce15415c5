#include "blending/process_driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <mutex>
#include <string>

#include "engine/pixel_overlap.h"
#include "support/log_capture.h"

namespace zaza {
namespace {

// An instance's fields and stages that record what the driver handed them. Frame i
// has luma 10 + i and chroma (20 + i, 30 + i); the output starts at 0.
struct Fixture {
  std::atomic<uint8_t> abort{0};
  float confidence = 1.0f;
  uint32_t divisor = 7;
  std::mutex mutex;
  InstanceView instance{&abort, &confidence, &divisor, &mutex};
  ZazaDeghostingStates deghosting;
  ZazaDtfStates dtf;

  std::vector<cv::Mat> framesY, framesVU;
  std::vector<cv::Rect> rects;
  cv::Mat outY, outVU;
  cv::Rect roi{-1, -1, -1, -1};
  float blend = 9.0f;
  unsigned int blended = 77;

  ProcessStages stages;
  std::string ran;  // the stages run, in order
  std::vector<int> checkPoints;
  int abortAt = 0;  // the check point before which the abort flag is set

  float blendBeforeMasks = -1.0f;
  size_t averagedY = 0, averagedVU = 0, averagedMasks = 0, noiseFrames = 0, denoisedFrames = 0;
  bool noiseReadTheOutput = false;
  float sigmaAtWeights = 0.0f, sigmaAtDenoise = 0.0f, blendAtDenoise = 0.0f;
  bool masksKeptUntilDenoise = true;
  bool outputHeldAnchorAtDenoise = false;
  bool inputsApartFromOutputs = true;

  Fixture(int n, cv::Size size) {
    for (int i = 0; i < n; ++i) {
      framesY.emplace_back(size, CV_8UC1, cv::Scalar(10 + i));
      framesVU.emplace_back(size.height / 2, size.width / 2, CV_8UC2, cv::Scalar(20 + i, 30 + i));
      rects.emplace_back(0, 0, size.width, size.height);
    }
    outY = cv::Mat(size, CV_8UC1, cv::Scalar(0));
    outVU = cv::Mat(size.height / 2, size.width / 2, CV_8UC2, cv::Scalar(0, 0));

    stages.beforeAbortCheck = [this](int p) {
      checkPoints.push_back(p);
      if (p == abortAt) abort.store(1);
    };
    stages.motionMasks = [this](ProcessCall& call) {
      ran += "2";
      blendBeforeMasks = *call.blendConfidence;
      noteApart(call);
      const cv::Size q((call.goodRoi.width + 3) / 4, (call.goodRoi.height + 3) / 4);
      for (size_t i = 0; i < call.frameCount(); ++i) call.motionMasks.emplace_back(q, CV_8UC1, cv::Scalar(0));
      call.instance.updateConfidence([](float c) { return c - 0.25f; });
    };
    stages.blendConfidence = [this](ProcessCall& call) {
      ran += "3";
      *call.blendConfidence += 1.5f;
    };
    stages.average = [this](const std::vector<cv::Mat>& y, const std::vector<cv::Mat>& vu,
                            const std::vector<cv::Mat>& masks, cv::Mat& outCropY, cv::Mat& outCropVU) {
      ran += "4";
      averagedY = y.size();
      averagedVU = vu.size();
      averagedMasks = masks.size();
      for (const cv::Mat& m : y) inputsApartFromOutputs &= !pixelsOverlap(m, outCropY) && !pixelsOverlap(m, outCropVU);
      for (const cv::Mat& m : vu) inputsApartFromOutputs &= !pixelsOverlap(m, outCropY) && !pixelsOverlap(m, outCropVU);
      cv::addWeighted(y[0], 0.5, y[1], 0.5, 0.0, outCropY);
      cv::addWeighted(vu[0], 0.5, vu[1], 0.5, 0.0, outCropVU);
    };
    stages.residualNoise = [this](const std::vector<cv::Mat>& y, const cv::Mat& blendedY) {
      ran += "5";
      noiseFrames = y.size();
      noiseReadTheOutput = blendedY.data == outY.ptr(roi.y, roi.x) && blendedY.size() == roi.size();
      return 9.0f;
    };
    stages.weights = [this](ProcessCall& call) {
      ran += "6";
      sigmaAtWeights = call.residualSigma;
      call.weightMap = cv::Mat(call.motionMasks[0].size(), CV_8UC1, cv::Scalar(255));
    };
    stages.denoise = [this](ProcessCall& call, const std::function<bool()>& abortCheck) {
      ran += "7";
      denoisedFrames = call.frameCount();
      sigmaAtDenoise = call.residualSigma;
      blendAtDenoise = *call.blendConfidence;
      masksKeptUntilDenoise = !call.motionMasks.empty();
      outputHeldAnchorAtDenoise = cv::norm(call.outCropY, call.cropsY[0], cv::NORM_INF) == 0.0 &&
                                  cv::norm(call.outCropVU, call.cropsVU[0], cv::NORM_INF) == 0.0;
      noteApart(call);
      if (abortCheck()) return false;
      *call.nFramesBlended = 5;
      return true;
    };
  }

  void noteApart(const ProcessCall& call) {
    for (const cv::Mat& m : call.framesY) inputsApartFromOutputs &= !pixelsOverlap(m, outY) && !pixelsOverlap(m, outVU);
    for (const cv::Mat& m : call.framesVU) {
      inputsApartFromOutputs &= !pixelsOverlap(m, outY) && !pixelsOverlap(m, outVU);
    }
  }

  bool run() {
    return processBurst(instance, stages, framesY, framesVU, rects, outY, outVU, roi, deghosting, dtf, blend, blended);
  }
};

// The driver's own lines of the timing block, in order, with their values.
const char* const kTimingLines[] = {
    "\n\tZazaProcess: Compute Good ROI: ",
    "\tZazaProcess: computeVectorOfMotionMasks: ",
    "\tZazaProcess: lynWeightedAverageUsingMask: ",
    "\tZazaProcess: estimateNoiseSigma: ",
    "\tZazaProcess: lynComputeMotionAveragingWeight: ",
    "\tZazaProcess: DTF spatial denoising: ",
    "\n\tZazaProcess: Total: ",
};

std::vector<std::string> timingBlock(const zaza_test::LogCapture& log) {
  std::vector<std::string> block;
  for (const auto& l : log.lines()) {
    for (const char* prefix : kTimingLines) {
      if (l.message.rfind(prefix, 0) == 0) {
        EXPECT_EQ(l.tag, "tolumfnr");
        block.push_back(l.message);
      }
    }
  }
  return block;
}

// "%f ms\n": digits, a point, six digits.
bool isMilliseconds(const std::string& s) {
  const size_t point = s.find('.');
  if (point == 0 || point == std::string::npos || s.size() != point + 1 + 6 + 4) return false;
  for (size_t i = 0; i < s.size() - 4; ++i) {
    if (i != point && !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return s.compare(s.size() - 4, 4, " ms\n") == 0;
}

void expectTimingBlock(const std::vector<std::string>& block) {
  ASSERT_EQ(block.size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    const std::string prefix = kTimingLines[i];
    EXPECT_EQ(block[i].rfind(prefix, 0), 0u) << block[i];
    EXPECT_TRUE(isMilliseconds(block[i].substr(prefix.size()))) << block[i];
  }
}

TEST(ProcessDriver, MultiFrameStagesInOrderOnAllFramesButTheAveraging) {
  Fixture f(12, cv::Size(320, 240));
  zaza_test::LogCapture log;
  ASSERT_TRUE(f.run());
  EXPECT_EQ(f.ran, "234567");
  EXPECT_EQ(f.checkPoints, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(f.roi, cv::Rect(0, 0, 320, 240));
  EXPECT_EQ(f.blendBeforeMasks, 0.0f);
  // The averaging gets the anchor and nine registered frames; the noise estimate, the
  // weights and the denoising see all twelve.
  EXPECT_EQ(f.averagedY, 10u);
  EXPECT_EQ(f.averagedVU, 10u);
  EXPECT_EQ(f.averagedMasks, 10u);
  EXPECT_EQ(f.noiseFrames, 12u);
  EXPECT_TRUE(f.noiseReadTheOutput);
  EXPECT_EQ(f.denoisedFrames, 12u);
  EXPECT_EQ(f.sigmaAtWeights, 3.0f);
  EXPECT_EQ(f.sigmaAtDenoise, 3.0f);
  EXPECT_EQ(f.blendAtDenoise, 1.5f);
  EXPECT_FALSE(f.masksKeptUntilDenoise);  // released after the weights
  EXPECT_EQ(f.blend, 1.5f);
  EXPECT_EQ(f.blended, 5u);
  EXPECT_EQ(f.confidence, 0.75f);
  EXPECT_EQ(f.outY.at<uint8_t>(100, 100), 10);  // the stub's mean of 10 and 11, ties to even
  expectTimingBlock(timingBlock(log));
}

// One frame: the anchor's crops are copied into the output crops and the denoising
// runs straight away; pixels outside the good region stay as they were.
TEST(ProcessDriver, SingleFrameCopiesTheAnchorAndGoesStraightToTheDenoising) {
  Fixture f(1, cv::Size(65, 49));
  zaza_test::LogCapture log;
  ASSERT_TRUE(f.run());
  EXPECT_EQ(f.ran, "7");
  EXPECT_EQ(f.checkPoints, (std::vector<int>{1, 7}));
  EXPECT_EQ(f.roi, cv::Rect(0, 0, 64, 48));
  EXPECT_TRUE(f.outputHeldAnchorAtDenoise);
  EXPECT_EQ(f.sigmaAtDenoise, -1.0f);
  EXPECT_EQ(f.blendAtDenoise, 0.0f);
  EXPECT_EQ(f.confidence, 1.0f);
  EXPECT_EQ(f.outY.at<uint8_t>(48, 10), 0);
  EXPECT_EQ(f.outY.at<uint8_t>(10, 64), 0);
  EXPECT_EQ(f.outY.at<uint8_t>(47, 63), 10);
  const std::vector<std::string> block = timingBlock(log);
  expectTimingBlock(block);
  for (size_t i = 1; i <= 4; ++i) EXPECT_EQ(block[i], std::string(kTimingLines[i]) + "0.000000 ms\n");
}

// A region the multi-frame stages cannot work on makes the call a one-frame burst of
// the anchor: its whole frame is the good region.
TEST(ProcessDriver, TooSmallGoodRegionProcessesTheAnchorAlone) {
  const cv::Rect rects[] = {{0, 0, 100, 240}, {400, 0, 10, 10}, {0, 0, 0, 0}, {10, 10, 200, 117}};
  for (const cv::Rect& r : rects) {
    SCOPED_TRACE(testing::Message() << r);
    Fixture f(3, cv::Size(320, 240));
    f.rects[2] = r;
    zaza_test::LogCapture log;
    ASSERT_TRUE(f.run());
    EXPECT_EQ(f.ran, "7");
    EXPECT_EQ(f.denoisedFrames, 1u);
    EXPECT_EQ(f.roi, cv::Rect(0, 0, 320, 240));
    EXPECT_TRUE(f.outputHeldAnchorAtDenoise);
    EXPECT_EQ(f.sigmaAtDenoise, -1.0f);
    EXPECT_EQ(log.find("the anchor is processed alone").size(), 1u);
  }
}

// At every check point the driver stops at once: no later stage, no timing block,
// the results as far as the earlier stages wrote them.
TEST(ProcessDriver, AbortAtEveryCheckPoint) {
  const struct {
    int point;
    const char* ran;
    float blend;
    float confidence;
    uint8_t outLuma;
  } cases[] = {
      {1, "", 9.0f, 1.0f, 0},         {2, "", 0.0f, 1.0f, 0},       {3, "2", 0.0f, 0.75f, 0},
      {4, "234", 1.5f, 0.75f, 10},    {5, "2345", 1.5f, 0.75f, 10}, {6, "23456", 1.5f, 0.75f, 10},
      {7, "234567", 1.5f, 0.75f, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    Fixture f(2, cv::Size(320, 240));
    f.abortAt = c.point;
    zaza_test::LogCapture log;
    EXPECT_FALSE(f.run());
    EXPECT_EQ(f.ran, c.ran);
    EXPECT_EQ(f.roi, cv::Rect(0, 0, 320, 240));
    EXPECT_EQ(f.blend, c.blend);
    EXPECT_EQ(f.confidence, c.confidence);
    EXPECT_EQ(f.blended, 77u);
    EXPECT_EQ(f.outY.at<uint8_t>(120, 160), c.outLuma);
    EXPECT_EQ(f.abort.load(), 1);  // never cleared by the driver
    EXPECT_TRUE(timingBlock(log).empty());
    const auto aborts = log.find("Aborting");
    ASSERT_EQ(aborts.size(), 1u);
    EXPECT_EQ(aborts[0].message, "\n Aborting: ZAZA ZazaProcess");
    EXPECT_EQ(aborts[0].tag, "tolumfnr");
  }
  // A single frame passes check points 1 and 7 only.
  for (int point : {1, 7}) {
    Fixture f(1, cv::Size(64, 48));
    f.abortAt = point;
    EXPECT_FALSE(f.run());
    EXPECT_EQ(f.ran, point == 1 ? "" : "7");
    EXPECT_EQ(f.outY.at<uint8_t>(0, 0), point == 1 ? 0 : 10);
  }
}

// Output planes that share the bytes of input planes (the host merging into the
// anchor's or a frame's buffer): the stages read copies, and the result is the one
// of separate buffers.
TEST(ProcessDriver, OutputOverlappingAnInputWorksFromACopy) {
  Fixture separate(3, cv::Size(160, 128));
  separate.framesY[1].setTo(50);
  ASSERT_TRUE(separate.run());

  for (int shared : {0, 1}) {
    SCOPED_TRACE(shared);
    Fixture f(3, cv::Size(160, 128));
    f.framesY[1].setTo(50);
    f.outY = f.framesY[shared];
    f.outVU = f.framesVU[shared];
    ASSERT_TRUE(f.run());
    EXPECT_TRUE(f.inputsApartFromOutputs);
    EXPECT_EQ(cv::norm(f.outY, separate.outY, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(f.outVU, separate.outVU, cv::NORM_INF), 0.0);
  }
  EXPECT_TRUE(separate.inputsApartFromOutputs);
}

}  // namespace
}  // namespace zaza
