// The process stage through the exported entry: the motion masks (with the averaging
// replaced by a stub that records the masks it is handed), and whole bursts.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "blending/motion_mask_stage.h"
#include "blending/zaza_process.h"
#include "interface/instance.h"
#include "support/host_burst.h"
#include "support/log_capture.h"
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

// Flat 640 x 480 frames with flat chroma 128, frame 1 valid in (40, 30, 560, 420)
// (the good region), and a sentinel in the output planes.
struct FlatPair {
  static constexpr uint8_t kSentinel = 20;
  HostBurst burst{2, 640, 480};
  const cv::Rect roi{40, 30, 560, 420};
  const cv::Rect chromaRoi{20, 15, 280, 210};

  FlatPair(uint8_t anchor, uint8_t frame) {
    burst.frames[0].fill(anchor);
    burst.frames[1].fill(frame);
    burst.out.fill(kSentinel, kSentinel, kSentinel);
    burst.rects[1] = ZazaRect{40, 30, 560, 420};
  }
  cv::Mat outY() { return burst.out.lumaView(); }
  cv::Mat outVU() { return burst.out.chromaView(); }
  // The pixels of `plane` outside `inside`, each set to `v` when `v` is not -1.
  static bool outsideAll(cv::Mat plane, const cv::Rect& inside, int v) {
    cv::Mat m = plane.reshape(1).clone();
    const cv::Rect in(inside.x * plane.channels(), inside.y, inside.width * plane.channels(), inside.height);
    m(in).setTo(v);
    return cv::countNonZero(m != v) == 0;
  }
};

// Every byte of m is v (an empty plane has none that is not).
bool allOf(const cv::Mat& m, int v) { return m.empty() || cv::countNonZero(m.reshape(1) != v) == 0; }

// The three endings on flat frames, where the filter keeps every value: a frame close
// to the anchor is blended with full confidence and balanced with a keep weight of 32;
// a frame far off costs the brightness-shift penalty, is masked out and ends with the
// anchor averaging of the whole planes; the close pair again on the penalised instance
// takes the middle path.
TEST_F(ProcessEndToEnd, DenoisingEndings) {
  Instance inst;
  inst.configure(0.5f, 0.5f);
  {
    SCOPED_TRACE("high");
    FlatPair f(100, 110);
    ASSERT_EQ(f.burst.process(inst.handle()), ZAZA_OK);
    EXPECT_EQ(f.burst.goodRoi.x, 40);
    EXPECT_EQ(f.burst.goodRoi.width, 560);
    EXPECT_TRUE(allOf(f.outY()(f.roi), 105));
    EXPECT_TRUE(allOf(f.outVU()(f.chromaRoi), 128));
    EXPECT_TRUE(allOf(f.burst.frames[1].lumaView()(f.roi), 100));  // the anchor denoised alone
    EXPECT_TRUE(FlatPair::outsideAll(f.outY(), f.roi, FlatPair::kSentinel));
    EXPECT_TRUE(FlatPair::outsideAll(f.outVU(), f.chromaRoi, FlatPair::kSentinel));
    EXPECT_EQ(f.burst.blendConfidence, 1.0f);
    EXPECT_EQ(f.burst.nFramesBlended, 1u);
    EXPECT_EQ(inst.ctx().transform_confidence, 1.0f);
  }
  {
    SCOPED_TRACE("low");
    FlatPair f(100, 140);
    ASSERT_EQ(f.burst.process(inst.handle()), ZAZA_OK);
    EXPECT_TRUE(allOf(f.outY()(f.roi), 100));
    EXPECT_TRUE(FlatPair::outsideAll(f.outY(), f.roi, (FlatPair::kSentinel + 100) >> 1));
    EXPECT_TRUE(FlatPair::outsideAll(f.outVU(), f.chromaRoi, (FlatPair::kSentinel + 128) >> 1));
    EXPECT_EQ(f.burst.blendConfidence, 1.0f);
    EXPECT_EQ(f.burst.nFramesBlended, 1u);
    EXPECT_EQ(inst.ctx().transform_confidence, 0.25f);
  }
  {
    SCOPED_TRACE("middle");
    FlatPair f(100, 110);
    ASSERT_EQ(f.burst.process(inst.handle()), ZAZA_OK);
    EXPECT_TRUE(allOf(f.outY()(f.roi), 101));
    EXPECT_TRUE(FlatPair::outsideAll(f.outY(), f.roi, FlatPair::kSentinel));
    EXPECT_EQ(f.burst.blendConfidence, 0.25f);
    EXPECT_EQ(f.burst.nFramesBlended, 1u);
  }
}

// An abort at the denoising's check point: the masked average stays in the output,
// the confidence is the masks' sum, nothing is counted as blended.
TEST_F(ProcessEndToEnd, AbortInTheDenoising) {
  Instance inst;
  inst.configure(0.5f, 0.5f);
  zaza::ProcessStages stages = zaza::libraryProcessStages();
  stages.beforeAbortCheck = [&inst](int point) {
    if (point == 7) inst.ctx().abortRequested.store(1);
  };
  zaza_test::ScopedStages scoped(stages);
  FlatPair f(100, 110);
  EXPECT_EQ(f.burst.process(inst.handle()), ZAZA_ERR_ABORTED);
  EXPECT_EQ(f.burst.goodRoi.width, 560);
  EXPECT_TRUE(allOf(f.outY()(f.roi), 105));
  EXPECT_TRUE(allOf(f.burst.frames[1].lumaView(), 110));  // no anchor pass
  EXPECT_EQ(f.burst.blendConfidence, 1.0f);
  EXPECT_EQ(f.burst.nFramesBlended, 0u);
  EXPECT_EQ(inst.ctx().transform_confidence, 1.0f);
}

// Rectangles whose intersection is too small for the burst: the call becomes one of
// the anchor alone, whose whole frame is the good region; the confidence is still
// divided by the burst's n - 1.
TEST_F(ProcessEndToEnd, TooSmallGoodRegionProcessesTheAnchorAlone) {
  zaza_test::BurstSettings settings;
  settings.size = cv::Size(320, 240);
  settings.frames = 3;
  const zaza_test::SyntheticBurst scene = zaza_test::renderBurst(settings);
  HostBurst single(1, 320, 240), burst(3, 320, 240);
  single.frames[0].assign(scene.frames[0].y, scene.frames[0].vu);
  for (size_t i = 0; i < 3; ++i) burst.frames[i].assign(scene.frames[i].y, scene.frames[i].vu);
  burst.rects[2] = ZazaRect{0, 0, 320, 100};
  Instance a, b;
  a.configure();
  b.configure();
  ASSERT_EQ(single.process(a.handle()), ZAZA_OK);
  zaza_test::LogCapture log;
  ASSERT_EQ(burst.process(b.handle()), ZAZA_OK);
  EXPECT_EQ(log.find("the anchor is processed alone").size(), 1u);
  EXPECT_EQ(burst.goodRoi.width, 320);
  EXPECT_EQ(burst.goodRoi.height, 240);
  EXPECT_EQ(burst.out.y, single.out.y);
  EXPECT_EQ(burst.out.vu, single.out.vu);
  EXPECT_EQ(burst.blendConfidence, 0.5f);
  EXPECT_EQ(burst.nFramesBlended, 1u);
}

// Identical frames leave no noise to remove: the average stands and counts the frames
// it blended, at most ten.
TEST_F(ProcessEndToEnd, SkippedDenoisingCountsTheAveragedFrames) {
  zaza_test::BurstSettings settings;
  settings.size = cv::Size(320, 240);
  settings.frames = 1;
  const zaza_test::Nv21Frame frame = zaza_test::renderBurst(settings).frames[0];
  for (uint32_t n : {4u, 12u}) {
    Instance inst;
    inst.configure();
    HostBurst b(n, 320, 240);
    for (auto& f : b.frames) f.assign(frame.y, frame.vu);
    zaza_test::LogCapture log;
    ASSERT_EQ(b.process(inst.handle()), ZAZA_OK);
    EXPECT_EQ(b.nFramesBlended, std::min(n, 10u) - 1);
    EXPECT_TRUE(log.find("Net blend confidence").empty());
    EXPECT_EQ(log.find("ZazaProcess: DTF spatial denoising").size(), 1u);
  }
}

// A single flat frame comes back unchanged in every pixel, odd sizes and sizes that
// are not a multiple of 4 included.
TEST_F(ProcessEndToEnd, SingleFrameWritesEveryPixel) {
  for (const cv::Size size : {cv::Size(320, 240), cv::Size(642, 482), cv::Size(4001, 3001), cv::Size(321, 241),
                              cv::Size(1, 1), cv::Size(1, 9), cv::Size(2, 2), cv::Size(3, 5), cv::Size(9, 3)}) {
    SCOPED_TRACE(size);
    Instance inst;
    inst.configure();
    HostBurst b(1, static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height), 3, 2);
    b.frames[0].fill(90, 110, 140);
    b.out.fill(5, 6, 7);
    ASSERT_EQ(b.process(inst.handle()), ZAZA_OK);
    EXPECT_TRUE(allOf(b.out.lumaView(), 90));
    if (!b.out.vu.empty()) {
      cv::Mat v, u;
      cv::extractChannel(b.out.chromaView(), v, 0);
      cv::extractChannel(b.out.chromaView(), u, 1);
      EXPECT_TRUE(allOf(v, 110));
      EXPECT_TRUE(allOf(u, 140));
    }
    EXPECT_EQ(b.blendConfidence, 1.0f);
    EXPECT_EQ(b.nFramesBlended, 1u);
  }
}

// The host passing the anchor's buffer again as frame 1 gets what a separate copy of
// the anchor gives, and its anchor is left alone.
TEST_F(ProcessEndToEnd, AnchorBufferPassedTwice) {
  constexpr uint32_t kFrames = 4;
  zaza_test::BurstSettings settings;
  settings.size = cv::Size(320, 240);
  settings.frames = static_cast<int>(kFrames);
  settings.maxShift = 0;
  settings.maxRotationDeg = 0;
  settings.maxScale = 0;
  settings.maxPerspective = 0;
  settings.noiseSigma = 8;
  const zaza_test::SyntheticBurst burst = zaza_test::renderBurst(settings);
  auto run = [&](bool shared, HostBurst& b) {
    Instance inst;
    inst.configure();
    std::vector<uint8_t*> y, vu;
    for (size_t i = 0; i < kFrames; ++i) {
      const size_t source = i == 1 ? 0 : i;  // frame 1 shows the anchor
      b.frames[i].assign(burst.frames[source].y, burst.frames[source].vu);
      const size_t plane = shared && i == 1 ? 0 : i;
      y.push_back(b.frames[plane].yData());
      vu.push_back(b.frames[plane].vuData());
    }
    const zaza_test::HostPlanes& a = b.frames[0];
    return MfnryPGmb6U2bt(inst.handle(), y.data(), vu.data(), kFrames, a.strideY, a.strideVU, a.width, a.height,
                          b.out.yData(), b.out.vuData(), b.out.strideY, b.out.strideVU, b.rects.data(), 0, &b.goodRoi,
                          &b.blendConfidence, &b.nFramesBlended);
  };
  HostBurst separate(kFrames, 320, 240), shared(kFrames, 320, 240);
  ASSERT_EQ(run(false, separate), ZAZA_OK);
  ASSERT_EQ(run(true, shared), ZAZA_OK);
  // The balancing ending (at this noise the middle path, whose keep weight below 32
  // reads the raw anchor): frame 1's separate buffer received the denoised anchor.
  ASSERT_GT(cv::norm(separate.frames[1].lumaView(), burst.frames[0].y, cv::NORM_INF), 0.0);
  EXPECT_EQ(shared.out.y, separate.out.y);
  EXPECT_EQ(shared.out.vu, separate.out.vu);
  EXPECT_EQ(shared.blendConfidence, separate.blendConfidence);
  EXPECT_EQ(cv::norm(shared.frames[0].lumaView(), burst.frames[0].y, cv::NORM_INF), 0.0);
}

}  // namespace
