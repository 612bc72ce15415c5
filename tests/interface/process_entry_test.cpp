#include "interface/process_entry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "blending/zaza_process.h"
#include "interface/instance.h"
#include "orvix_zaza_t4.h"
#include "support/host_burst.h"
#include "support/log_capture.h"
#include "support/scoped_stages.h"
#include "support/serial_opencv.h"
#include "support/synthetic_burst.h"

namespace {

using zaza::ProcessCall;
using zaza::ProcessStages;
using zaza_test::HostBurst;
using zaza_test::HostPlanes;
using zaza_test::Instance;
using zaza_test::ScopedStages;

class ScopedEntryHook {
 public:
  explicit ScopedEntryHook(std::function<void(int)> hook) { zaza::setProcessEntryCheckHookForTesting(std::move(hook)); }
  ~ScopedEntryHook() { zaza::setProcessEntryCheckHookForTesting(nullptr); }
};

// Stages that leave a recognisable trace: stage 2 lowers the confidence by 0.25,
// stage 3 adds 1.5 to the blend confidence, stage 4 writes 200 (chroma 201, 202)
// into the output crops, stage 7 counts 2 frames blended. `reached` records whether
// the driver ran any stage, `seen` what the first stage saw.
struct Recorder {
  bool reached = false;
  int lumaCols = 0, chromaCols = 0, chromaRows = 0;
  size_t frames = 0;
  int abortAt = 0;
  ZazaHandle handle = nullptr;

  ProcessStages stages() {
    ProcessStages s;
    s.beforeAbortCheck = [this](int p) {
      reached = true;
      if (p == abortAt) zaza::contextFromHandle(handle)->abortRequested.store(1);
    };
    s.motionMasks = [this](ProcessCall& call) {
      lumaCols = call.framesY[0].cols;
      chromaCols = call.framesVU[0].cols;
      chromaRows = call.framesVU[0].rows;
      frames = call.frameCount();
      call.instance.updateConfidence([](float c) { return c - 0.25f; });
    };
    s.blendConfidence = [](ProcessCall& call) { *call.blendConfidence += 1.5f; };
    s.average = [](const std::vector<cv::Mat>&, const std::vector<cv::Mat>&, const std::vector<cv::Mat>&,
                   cv::Mat& outCropY, cv::Mat& outCropVU) {
      outCropY.setTo(200);
      outCropVU.setTo(cv::Scalar(201, 202));
    };
    s.residualNoise = [](const std::vector<cv::Mat>&, const cv::Mat&) { return 9.0f; };
    s.weights = [](ProcessCall&) {};
    s.denoise = [this](ProcessCall& call, const std::function<bool()>& abortCheck) {
      frames = call.frameCount();
      if (abortCheck()) return false;
      if (call.frameCount() == 1) *call.blendConfidence = 1.0f;
      *call.nFramesBlended = 2;
      return true;
    };
    return s;
  }
};

// The entry's arguments, to be spoilt one at a time.
struct Args {
  ZazaHandle handle;
  uint8_t** yPlanes;
  uint8_t** vuPlanes;
  uint32_t nFrames, srcStrideY, srcStrideVU, width, height;
  uint8_t* dstY;
  uint8_t* dstVU;
  uint32_t dstStrideY, dstStrideVU;
  const ZazaRect* rects;
  ZazaRect* goodRoi;
  float* blend;
  uint32_t* blended;

  Args(ZazaHandle h, HostBurst& b) {
    b.yPlanes.clear();
    b.vuPlanes.clear();
    for (HostPlanes& f : b.frames) {
      b.yPlanes.push_back(f.yData());
      b.vuPlanes.push_back(f.vuData());
    }
    handle = h;
    yPlanes = b.yPlanes.data();
    vuPlanes = b.vuPlanes.data();
    nFrames = static_cast<uint32_t>(b.frames.size());
    srcStrideY = b.frames[0].strideY;
    srcStrideVU = b.frames[0].strideVU;
    width = b.frames[0].width;
    height = b.frames[0].height;
    dstY = b.out.yData();
    dstVU = b.out.vuData();
    dstStrideY = b.out.strideY;
    dstStrideVU = b.out.strideVU;
    rects = b.rects.data();
    goodRoi = &b.goodRoi;
    blend = &b.blendConfidence;
    blended = &b.nFramesBlended;
  }
  uint32_t run() const {
    return MfnryPGmb6U2bt(handle, yPlanes, vuPlanes, nFrames, srcStrideY, srcStrideVU, width, height, dstY, dstVU,
                          dstStrideY, dstStrideVU, rects, 0, goodRoi, blend, blended);
  }
};

// Nothing of the host's was written: results and output planes keep their values.
void expectUntouched(const HostBurst& b, uint8_t outLuma = 7) {
  EXPECT_EQ(b.goodRoi.x, -1);
  EXPECT_EQ(b.goodRoi.width, -1);
  EXPECT_EQ(b.blendConfidence, -1.0f);
  EXPECT_EQ(b.nFramesBlended, 12345u);
  for (uint8_t v : b.out.y) ASSERT_EQ(v, outLuma);
}

HostBurst sentinelBurst(uint32_t n, uint32_t w, uint32_t h, uint32_t padY = 0, uint32_t padVU = 0) {
  HostBurst b(n, w, h, padY, padVU);
  for (uint32_t i = 0; i < n; ++i) b.frames[i].fill(static_cast<uint8_t>(10 + i), 100, 150);
  b.out.fill(7, 8, 9);
  return b;
}

class ProcessEntry : public zaza_test::SerialOpenCV {};

TEST_F(ProcessEntry, InvalidHandle) {
  HostBurst b = sentinelBurst(2, 160, 120);
  Instance cleared;
  cleared.configure();
  cleared.ctx().initialized = 0;
  zaza_test::LogCapture log;
  EXPECT_EQ(b.process(nullptr), 0xbeefcafeu);
  EXPECT_EQ(b.process(cleared.handle()), 0xbeefcafeu);
  cleared.ctx().initialized = 1;
  EXPECT_TRUE(log.lines().empty());
  expectUntouched(b);
}

// Arguments the entry cannot work with are refused before anything is wrapped or
// written, and the driver is never reached.
TEST_F(ProcessEntry, RefusesUnusableArguments) {
  Instance inst;
  inst.configure();
  Recorder rec;
  rec.handle = inst.handle();
  ScopedStages stages(rec.stages());
  const struct {
    const char* name;
    std::function<void(Args&)> spoil;
  } cases[] = {
      {"no frames", [](Args& a) { a.nFrames = 0; }},
      {"width 0", [](Args& a) { a.width = 0; }},
      {"height 0", [](Args& a) { a.height = 0; }},
      {"null luma list", [](Args& a) { a.yPlanes = nullptr; }},
      {"null chroma list", [](Args& a) { a.vuPlanes = nullptr; }},
      {"null luma plane", [](Args& a) { a.yPlanes[1] = nullptr; }},
      {"null chroma plane", [](Args& a) { a.vuPlanes[2] = nullptr; }},
      {"null output luma", [](Args& a) { a.dstY = nullptr; }},
      {"null output chroma", [](Args& a) { a.dstVU = nullptr; }},
      {"null rectangles", [](Args& a) { a.rects = nullptr; }},
      {"null good region", [](Args& a) { a.goodRoi = nullptr; }},
      {"null confidence", [](Args& a) { a.blend = nullptr; }},
      {"null count", [](Args& a) { a.blended = nullptr; }},
      {"short luma stride", [](Args& a) { a.srcStrideY = a.width - 1; }},
      {"short chroma stride", [](Args& a) { a.srcStrideVU = a.width - 2; }},
      {"short output luma stride", [](Args& a) { a.dstStrideY = 1; }},
      {"short output chroma stride", [](Args& a) { a.dstStrideVU = a.width - 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostBurst b = sentinelBurst(3, 160, 120);
    Args args(inst.handle(), b);
    c.spoil(args);
    zaza_test::LogCapture log;
    EXPECT_EQ(args.run(), ZAZA_ERR_INVALID_ARGUMENT);
    EXPECT_FALSE(rec.reached);
    EXPECT_TRUE(log.find("Blend Confidence").empty());
    expectUntouched(b);
  }
}

// What the entry accepts: a single frame without rectangles, stride 0 for rows back
// to back, and no chroma pointer where the chroma plane is empty.
TEST_F(ProcessEntry, AcceptsEdgeArguments) {
  Instance inst;
  inst.configure();
  Recorder rec;
  ScopedStages stages(rec.stages());
  {
    HostBurst b = sentinelBurst(1, 160, 120);
    Args args(inst.handle(), b);
    args.rects = nullptr;
    args.srcStrideY = args.srcStrideVU = args.dstStrideY = args.dstStrideVU = 0;
    EXPECT_EQ(args.run(), ZAZA_OK);
    EXPECT_EQ(b.goodRoi.width, 160);
  }
  {
    HostBurst b = sentinelBurst(1, 1, 9);
    Args args(inst.handle(), b);
    ASSERT_EQ(args.vuPlanes[0], nullptr);
    ASSERT_EQ(args.dstVU, nullptr);
    EXPECT_EQ(args.run(), ZAZA_OK);
    EXPECT_EQ(b.goodRoi.width, 0);
  }
}

// The abort flag seen by the entry itself, before or after it wraps the frames: 28
// and nothing written.
TEST_F(ProcessEntry, AbortAtTheEntryChecks) {
  Instance inst;
  inst.configure();
  Recorder rec;
  ScopedStages stages(rec.stages());
  for (int point : {1, 2}) {
    SCOPED_TRACE(point);
    HostBurst b = sentinelBurst(3, 160, 120);
    ScopedEntryHook hook([&](int p) {
      if (p == point) inst.ctx().abortRequested.store(1);
    });
    zaza_test::LogCapture log;
    EXPECT_EQ(b.process(inst.handle()), ZAZA_ERR_ABORTED);
    EXPECT_FALSE(rec.reached);
    expectUntouched(b);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].message, "\n Aborting: ZAZA MfnryPGmb6U2bt");
    EXPECT_EQ(lines[3].tag, "tolumfnrwrapper");
    ZazaResetFrameAbortFlag(inst.handle());
  }
}

// A stop inside the driver: the entry still divides the confidence, copies the good
// region and logs its two lines, then reports the abort; the frame count is 0.
TEST_F(ProcessEntry, AbortInsideTheDriver) {
  const struct {
    int point;
    float blend;  // after the division by n - 1 = 2
    float confidence;
    uint8_t outLuma;
  } cases[] = {
      {1, -0.5f, 1.0f, 7},    {2, 0.0f, 1.0f, 7},     {3, 0.0f, 0.75f, 7},
      {4, 0.75f, 0.75f, 200}, {5, 0.75f, 0.75f, 200}, {6, 0.75f, 0.75f, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    Instance inst;
    inst.configure();
    Recorder rec;
    rec.handle = inst.handle();
    rec.abortAt = c.point;
    ScopedStages stages(rec.stages());
    HostBurst b = sentinelBurst(3, 160, 120);
    zaza_test::LogCapture log;
    EXPECT_EQ(b.process(inst.handle()), ZAZA_ERR_ABORTED);
    EXPECT_EQ(b.goodRoi.x, 0);
    EXPECT_EQ(b.goodRoi.y, 0);
    EXPECT_EQ(b.goodRoi.width, 160);
    EXPECT_EQ(b.goodRoi.height, 120);
    EXPECT_EQ(b.blendConfidence, c.blend);
    EXPECT_EQ(b.nFramesBlended, 0u);
    EXPECT_EQ(inst.ctx().transform_confidence, c.confidence);
    EXPECT_EQ(b.out.y[60 * 160 + 80], c.outLuma);
    EXPECT_EQ(log.find("Aborting: ZAZA ZazaProcess").size(), 1u);
    EXPECT_TRUE(log.find("Compute Good ROI").empty());
    EXPECT_EQ(log.find("Blend Confidence").size(), 1u);
    EXPECT_EQ(log.find("ZAZA Process").size(), 1u);
  }
}

// The anchor's rectangle is its whole frame whatever the host's rectangle 0 holds;
// chroma planes are width / 2 pairs wide; the confidence is divided by n - 1, or by
// 1 for a single frame.
TEST_F(ProcessEntry, WrapsThePlanesAndDividesTheConfidence) {
  Instance inst;
  inst.configure();
  {
    Recorder rec;
    ScopedStages stages(rec.stages());
    HostBurst b = sentinelBurst(3, 1001, 201);
    b.rects[0] = ZazaRect{100, 100, 300, 50};
    EXPECT_EQ(b.process(inst.handle()), ZAZA_OK);
    EXPECT_EQ(rec.frames, 3u);
    EXPECT_EQ(rec.lumaCols, 1001);
    EXPECT_EQ(rec.chromaCols, 500);
    EXPECT_EQ(rec.chromaRows, 100);
    EXPECT_EQ(b.goodRoi.x, 0);
    EXPECT_EQ(b.goodRoi.y, 0);
    EXPECT_EQ(b.goodRoi.width, 1000);
    EXPECT_EQ(b.goodRoi.height, 200);
    EXPECT_EQ(b.blendConfidence, 0.75f);
    EXPECT_EQ(b.nFramesBlended, 2u);
  }
  {
    Recorder rec;
    ScopedStages stages(rec.stages());
    HostBurst b = sentinelBurst(1, 160, 120);
    zaza_test::LogCapture log;
    EXPECT_EQ(b.process(inst.handle()), ZAZA_OK);
    EXPECT_EQ(b.blendConfidence, 1.0f);
    EXPECT_EQ(log.find("Expected nFrames to Blend = 0,").size(), 1u);
  }
}

TEST_F(ProcessEntry, LogLines) {
  Instance inst;
  inst.configure();
  Recorder rec;
  ScopedStages stages(rec.stages());
  HostBurst b = sentinelBurst(3, 160, 120, 16, 8);
  zaza_test::LogCapture log;
  ASSERT_EQ(b.process(inst.handle()), ZAZA_OK);
  std::vector<std::string> wrapper;
  for (const auto& l : log.lines()) {
    EXPECT_EQ(l.priority, 6);
    if (l.tag == "tolumfnrwrapper") wrapper.push_back(l.message);
  }
  ASSERT_EQ(wrapper.size(), 5u);
  EXPECT_EQ(wrapper[0], "\n=== Zaza Process === \n");
  EXPECT_EQ(wrapper[1], "srcStrideY = 176, srcStrideVU = 168, Width x Height = (160 x 120)");
  EXPECT_EQ(wrapper[2], "dstStrideY = 176, dstStrideVU = 168");
  EXPECT_EQ(wrapper[3], "\n Blend Confidence = 0.750000, Expected nFrames to Blend = 2, Actual nFrames Blended = 2");
  const std::string closing = "MfnryPGmb6U2bt: ZAZA Process: ";
  ASSERT_EQ(wrapper[4].rfind(closing, 0), 0u);
  double ms = -1.0;
  EXPECT_EQ(std::sscanf(wrapper[4].c_str() + closing.size(), "%lf", &ms), 1) << wrapper[4];
  EXPECT_GE(ms, 0.0);
  EXPECT_EQ(wrapper[4].substr(wrapper[4].size() - 4), " ms\n");
  EXPECT_EQ(wrapper[4][wrapper[4].size() - 7], '.');  // "%.2f"
  // The driver's block comes between the entry's opening and closing lines.
  EXPECT_EQ(log.find("ZazaProcess: Total").size(), 1u);
  EXPECT_EQ(log.lines().back().message, wrapper[4]);
}

// A burst of identical frames gives back the anchor in the good region with a blend
// confidence of 1; outside it the output and every input keep what the host left there.
TEST_F(ProcessEntry, IdenticalFramesGiveTheAnchor) {
  Instance inst;
  inst.configure();
  zaza_test::BurstSettings settings;
  settings.size = cv::Size(320, 240);
  settings.frames = 1;
  const zaza_test::Nv21Frame frame = zaza_test::renderBurst(settings).frames[0];
  HostBurst b(4, 320, 240, 8, 4);
  for (HostPlanes& f : b.frames) f.assign(frame.y, frame.vu);
  b.out.fill(7, 8, 9);
  b.rects[2] = ZazaRect{9, 5, 300, 230};
  const std::vector<uint8_t> inputY = b.frames[1].y, inputVU = b.frames[1].vu;
  ASSERT_EQ(b.process(inst.handle()), ZAZA_OK);
  EXPECT_EQ(b.blendConfidence, 1.0f);  // every mask still
  ASSERT_EQ(b.goodRoi.x, 10);
  ASSERT_EQ(b.goodRoi.y, 8);
  const cv::Rect roi(b.goodRoi.x, b.goodRoi.y, b.goodRoi.width, b.goodRoi.height);
  const cv::Rect chromaRoi(roi.x / 2, roi.y / 2, roi.width / 2, roi.height / 2);
  EXPECT_EQ(cv::norm(b.out.lumaView()(roi), frame.y(roi), cv::NORM_INF), 0.0);
  EXPECT_EQ(cv::norm(b.out.chromaView()(chromaRoi), frame.vu(chromaRoi), cv::NORM_INF), 0.0);
  cv::Mat outside = b.out.lumaView().clone();
  outside(roi).setTo(7);
  EXPECT_EQ(cv::countNonZero(outside != 7), 0);
  for (HostPlanes& f : b.frames) {
    EXPECT_EQ(f.y, inputY);
    EXPECT_EQ(f.vu, inputVU);
  }
}

// The host merging into the anchor's buffer gets the bytes of separate buffers.
TEST_F(ProcessEntry, OutputInTheAnchorsBuffer) {
  zaza_test::BurstSettings settings;
  settings.size = cv::Size(320, 240);
  settings.frames = 3;
  settings.maxShift = 0;
  settings.maxRotationDeg = 0;
  settings.maxScale = 0;
  settings.maxPerspective = 0;
  settings.noiseSigma = 6;
  const zaza_test::SyntheticBurst burst = zaza_test::renderBurst(settings);
  auto run = [&](bool intoAnchor) {
    Instance inst;
    inst.configure();
    HostBurst b(3, 320, 240);
    for (size_t i = 0; i < 3; ++i) b.frames[i].assign(burst.frames[i].y, burst.frames[i].vu);
    b.out.fill(0);
    const uint32_t status =
        intoAnchor ? b.process(inst.handle(), b.frames[0].yData(), b.frames[0].vuData()) : b.process(inst.handle());
    EXPECT_EQ(status, ZAZA_OK);
    return intoAnchor ? b.frames[0] : b.out;
  };
  const HostPlanes separate = run(false);
  const HostPlanes merged = run(true);
  EXPECT_EQ(merged.y, separate.y);
  EXPECT_EQ(merged.vu, separate.vu);
}

}  // namespace

namespace {

// Planes without pixels share none with anything: a frame one row high has an empty
// chroma plane, and the host may point it anywhere, also at an output plane.
TEST_F(ProcessEntry, EmptyChromaPlaneAtTheOutputIsNoOverlap) {
  Instance inst;
  inst.configure();
  for (uint32_t frames : {1u, 2u}) {
    SCOPED_TRACE(frames);
    HostBurst b(frames, 300, 1);
    for (HostPlanes& f : b.frames) f.fill(90);
    std::vector<uint8_t*> y, vu;
    for (HostPlanes& f : b.frames) {
      y.push_back(f.yData());
      vu.push_back(b.out.yData());
    }
    EXPECT_EQ(MfnryPGmb6U2bt(inst.handle(), y.data(), vu.data(), frames, 300, 300, 300, 1, b.out.yData(), b.out.yData(),
                             300, 300, b.rects.data(), 0, &b.goodRoi, &b.blendConfidence, &b.nFramesBlended),
              ZAZA_OK);
    EXPECT_EQ(b.goodRoi.width, 300);
    EXPECT_EQ(b.goodRoi.height, 0);
  }
}

}  // namespace

namespace {

// Output planes that share bytes (the chroma plane starting inside the luma plane)
// receive the luma first and then the chroma: the shared bytes hold the chroma, the
// rest the luma, as from separate planes, and no two rows write them at once.
TEST_F(ProcessEntry, OutputPlanesOverlappingEachOther) {
  const uint32_t w = 200, h = 150;
  zaza_test::BurstSettings settings;
  settings.size = cv::Size(w, h);
  settings.frames = 3;
  settings.maxShift = 0;
  settings.maxRotationDeg = 0;
  settings.maxScale = 0;
  settings.maxPerspective = 0;
  settings.noiseSigma = 6;
  const zaza_test::SyntheticBurst burst = zaza_test::renderBurst(settings);
  // The process stage may write into the registered frames: each run gets fresh ones.
  auto hostBurst = [&] {
    HostBurst b(3, w, h);
    for (size_t i = 0; i < 3; ++i) b.frames[i].assign(burst.frames[i].y, burst.frames[i].vu);
    b.out.fill(0, 0, 0);
    return b;
  };
  Instance inst;
  inst.configure();
  HostBurst apart = hostBurst();
  ASSERT_EQ(apart.process(inst.handle()), ZAZA_OK);

  inst.configure();
  HostBurst shared = hostBurst();
  const size_t chromaAt = apart.out.y.size() - 3 * w - 5;
  std::vector<uint8_t> expected(chromaAt + apart.out.vu.size());
  std::copy(apart.out.y.begin(), apart.out.y.end(), expected.begin());
  std::copy(apart.out.vu.begin(), apart.out.vu.end(), expected.begin() + static_cast<std::ptrdiff_t>(chromaAt));
  std::vector<uint8_t> buffer(expected.size(), 0);
  ASSERT_EQ(shared.process(inst.handle(), buffer.data(), buffer.data() + chromaAt), ZAZA_OK);
  EXPECT_TRUE(buffer == expected);
  EXPECT_EQ(shared.goodRoi.width, apart.goodRoi.width);
  EXPECT_EQ(shared.blendConfidence, apart.blendConfidence);
}

}  // namespace
