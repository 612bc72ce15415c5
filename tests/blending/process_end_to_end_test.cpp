// The process stage through the exported entry: the motion masks (with the averaging
// replaced by a stub that records the masks it is handed), and whole bursts.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "blending/motion_mask_stage.h"
#include "blending/zaza_process.h"
#include "interface/instance.h"
#include "support/host_burst.h"
#include "support/scoped_stages.h"
#include "support/serial_opencv.h"
#include "support/synthetic_burst.h"

namespace {

using zaza_test::HostBurst;
using zaza_test::Instance;

// The library's stages, the averaging replaced by a recorder (which also copies the
// anchor, as an average would where every frame moved).
struct MaskRecorder {
  std::mutex mutex;
  std::vector<std::vector<cv::Mat>> masksPerCall;

  zaza::ProcessStages stages() {
    zaza::ProcessStages s = zaza::libraryProcessStages();
    s.average = [this](const std::vector<cv::Mat>& y, const std::vector<cv::Mat>& vu, const std::vector<cv::Mat>& masks,
                       cv::Mat& outY, cv::Mat& outVU) {
      std::vector<cv::Mat> copies;
      for (const cv::Mat& m : masks) copies.push_back(m.clone());
      {
        std::lock_guard<std::mutex> lock(mutex);
        masksPerCall.push_back(copies);
      }
      y[0].copyTo(outY);
      vu[0].copyTo(outVU);
    };
    return s;
  }
};

class MotionMaskEndToEnd : public zaza_test::SerialOpenCV {};

// Identical frames: every mask is all zero and the host gets a blend confidence of
// (n - 1) / (n - 1).
TEST_F(MotionMaskEndToEnd, IdenticalFramesGiveStillMasks) {
  zaza_test::BurstSettings settings;
  settings.size = cv::Size(320, 240);
  settings.frames = 1;
  const zaza_test::Nv21Frame frame = zaza_test::renderBurst(settings).frames[0];
  Instance inst;
  inst.configure();
  MaskRecorder rec;
  zaza_test::ScopedStages stages(rec.stages());
  HostBurst b(5, 320, 240);
  for (auto& f : b.frames) f.assign(frame.y, frame.vu);
  ASSERT_EQ(b.process(inst.handle()), ZAZA_OK);
  ASSERT_EQ(rec.masksPerCall.size(), 1u);
  ASSERT_EQ(rec.masksPerCall[0].size(), 5u);
  for (const cv::Mat& m : rec.masksPerCall[0]) {
    EXPECT_EQ(m.size(), cv::Size(80, 60));
    EXPECT_EQ(cv::countNonZero(m), 0);
  }
  EXPECT_EQ(b.blendConfidence, 1.0f);
  EXPECT_EQ(inst.ctx().transform_confidence, 1.0f);
}

// A flat, noise-free background 100 with one bright 48 x 48 square per frame, at a
// different place in every frame (multiples of 4, away from the corner patches): the
// means agree, so there is no brightness shift, and the noise level falls back to 5.
struct SquareBurst {
  static constexpr int kSide = 48;
  const cv::Point squares[4] = {{200, 200}, {300, 120}, {400, 260}, {148, 300}};
  HostBurst burst{4, 640, 480};

  SquareBurst() {
    for (int i = 0; i < 4; ++i) {
      burst.frames[i].fill(100);
      burst.frames[i].lumaView()(cv::Rect(squares[i], cv::Size(kSide, kSide))).setTo(220);
    }
  }
  // Square i in mask coordinates, grown by `margin` on every side.
  cv::Rect quarterSquare(int i, int margin = 0) const {
    return cv::Rect(squares[i].x / 4 - margin, squares[i].y / 4 - margin, kSide / 4 + 2 * margin,
                    kSide / 4 + 2 * margin);
  }
};

TEST_F(MotionMaskEndToEnd, MovingSquare) {
  Instance inst;
  inst.configure();
  MaskRecorder rec;
  zaza_test::ScopedStages stages(rec.stages());
  SquareBurst sq;
  ASSERT_EQ(sq.burst.process(inst.handle()), ZAZA_OK);
  ASSERT_EQ(rec.masksPerCall.size(), 1u);
  const std::vector<cv::Mat>& masks = rec.masksPerCall[0];
  ASSERT_EQ(masks.size(), 4u);
  for (int i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    const cv::Mat& m = masks[i];
    double low = 0;
    cv::minMaxLoc(m(sq.quarterSquare(i)), &low);
    EXPECT_GE(low, 192.0);
    cv::minMaxLoc(m(sq.quarterSquare(0)), &low);
    EXPECT_GE(low, 192.0);
    // The mask's blurs carry its edge about 11 quarter pixels beyond a square; the
    // running map keeps the squares of the earlier frames.
    cv::Mat away(m.size(), CV_8UC1, cv::Scalar(255));
    for (int j = 0; j <= i; ++j) away(sq.quarterSquare(j, 12)).setTo(0);
    EXPECT_EQ(cv::countNonZero(m & away), 0);
  }
}

// Two instances processing at once: the process-wide guide curve is built once, and
// both get the masks of a call made alone.
TEST_F(MotionMaskEndToEnd, TwoInstancesAtOnce) {
  MaskRecorder rec;
  zaza_test::ScopedStages stages(rec.stages());
  SquareBurst alone;
  {
    Instance inst;
    inst.configure();
    ASSERT_EQ(alone.burst.process(inst.handle()), ZAZA_OK);
  }
  SquareBurst a, b;
  Instance ia, ib;
  ia.configure();
  ib.configure();
  uint32_t statusA = 1, statusB = 1;
  std::thread ta([&] { statusA = a.burst.process(ia.handle()); });
  std::thread tb([&] { statusB = b.burst.process(ib.handle()); });
  ta.join();
  tb.join();
  EXPECT_EQ(statusA, ZAZA_OK);
  EXPECT_EQ(statusB, ZAZA_OK);
  EXPECT_EQ(zaza::guideCurveBuilds(), 1);
  ASSERT_EQ(rec.masksPerCall.size(), 3u);
  for (size_t call = 1; call < 3; ++call) {
    ASSERT_EQ(rec.masksPerCall[call].size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(cv::norm(rec.masksPerCall[call][i], rec.masksPerCall[0][i], cv::NORM_INF), 0.0) << call << " " << i;
    }
  }
}

class ProcessEndToEnd : public zaza_test::SerialOpenCV {};

// The square moves in every frame, so every frame but the anchor is masked there and
// the output is the anchor everywhere, where a plain mean of the frames shows each
// square at a quarter of its contrast.
TEST_F(ProcessEndToEnd, MovingSquareKeepsTheAnchor) {
  Instance inst;
  inst.configure();
  SquareBurst sq;
  ASSERT_EQ(sq.burst.process(inst.handle()), ZAZA_OK);
  cv::Mat anchorY = sq.burst.frames[0].lumaView(), anchorVU = sq.burst.frames[0].chromaView();
  EXPECT_EQ(cv::norm(sq.burst.out.lumaView(), anchorY, cv::NORM_INF), 0.0);
  EXPECT_EQ(cv::norm(sq.burst.out.chromaView(), anchorVU, cv::NORM_INF), 0.0);

  cv::Mat sum(480, 640, CV_32S, cv::Scalar(0));
  for (auto& f : sq.burst.frames) {
    cv::Mat luma;
    f.lumaView().convertTo(luma, CV_32S);
    sum += luma;
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(sum.at<int>(sq.squares[i] + cv::Point(24, 24)), 4 * 100 + 120);  // a mean of 130
  }
}

// A static burst with independent noise per frame comes out closer to the clean scene
// than the anchor.
TEST_F(ProcessEndToEnd, StaticNoisyBurstIsAveraged) {
  zaza_test::BurstSettings settings;
  settings.size = cv::Size(640, 480);
  settings.frames = 1;
  settings.noiseSigma = 0;
  const zaza_test::Nv21Frame clean = zaza_test::renderBurst(settings).frames[0];
  HostBurst b(4, 640, 480);
  cv::RNG rng(11);
  for (auto& f : b.frames) {
    cv::Mat noise(clean.y.size(), CV_16S), noisy;
    rng.fill(noise, cv::RNG::NORMAL, 0, 4);
    cv::add(clean.y, noise, noisy, cv::noArray(), CV_8U);
    f.assign(noisy, clean.vu);
  }
  Instance inst;
  inst.configure();
  ASSERT_EQ(b.process(inst.handle()), ZAZA_OK);
  const double anchorError = cv::norm(b.frames[0].lumaView(), clean.y, cv::NORM_L2);
  const double outError = cv::norm(b.out.lumaView(), clean.y, cv::NORM_L2);
  EXPECT_LT(outError, 0.7 * anchorError);
  EXPECT_GT(b.blendConfidence, 0.9f);
}

// Two instances processing at once give the bytes of a call made alone.
TEST_F(ProcessEndToEnd, OutputsDoNotDependOnOtherCalls) {
  SquareBurst alone, a, b;
  for (SquareBurst* s : {&alone, &a, &b}) {
    // Noise on top, so that the averaging and the later stages have work to do.
    cv::RNG rng(5);
    for (auto& f : s->burst.frames) {
      cv::Mat noise(480, 640, CV_16S), noisy;
      rng.fill(noise, cv::RNG::NORMAL, 0, 3);
      cv::add(f.lumaView(), noise, noisy, cv::noArray(), CV_8U);
      noisy.copyTo(f.lumaView());
    }
  }
  {
    Instance inst;
    inst.configure();
    ASSERT_EQ(alone.burst.process(inst.handle()), ZAZA_OK);
  }
  Instance ia, ib;
  ia.configure();
  ib.configure();
  uint32_t statusA = 1, statusB = 1;
  std::thread ta([&] { statusA = a.burst.process(ia.handle()); });
  std::thread tb([&] { statusB = b.burst.process(ib.handle()); });
  ta.join();
  tb.join();
  EXPECT_EQ(statusA, ZAZA_OK);
  EXPECT_EQ(statusB, ZAZA_OK);
  for (SquareBurst* s : {&a, &b}) {
    EXPECT_EQ(s->burst.out.y, alone.burst.out.y);
    EXPECT_EQ(s->burst.out.vu, alone.burst.out.vu);
    EXPECT_EQ(s->burst.blendConfidence, alone.burst.blendConfidence);
    EXPECT_EQ(s->burst.nFramesBlended, alone.burst.nFramesBlended);
  }
}

}  // namespace
