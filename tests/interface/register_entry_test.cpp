#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "interface/instance.h"
#include "orvix_zaza_t4.h"
#include "support/log_capture.h"
#include "support/serial_opencv.h"
#include "support/synthetic_burst.h"

namespace {

using zaza_test::Instance;
using zaza_test::Nv21Frame;

// Host planes of one frame in buffers of exactly the bytes the strides describe, so
// that a read or write past a plane is caught by the address sanitizer.
struct HostFrame {
  uint32_t width, height, strideY, strideVU;
  std::vector<uint8_t> y, vu;

  HostFrame(uint32_t w, uint32_t h, uint32_t padY = 0, uint32_t padVU = 0)
      : width(w), height(h), strideY(w + padY), strideVU(2 * (w / 2) + padVU) {
    y.assign(h == 0 ? 0 : static_cast<size_t>(strideY) * (h - 1) + w, 0);
    const uint32_t rowsVU = h / 2;
    vu.assign(rowsVU == 0 ? 0 : static_cast<size_t>(strideVU) * (rowsVU - 1) + 2 * (w / 2), 0);
  }
  HostFrame(const Nv21Frame& f, uint32_t padY = 0, uint32_t padVU = 0)
      : HostFrame(static_cast<uint32_t>(f.y.cols), static_cast<uint32_t>(f.y.rows), padY, padVU) {
    cv::Mat yv = lumaView(), vuv = chromaView();
    if (!f.y.empty()) f.y.copyTo(yv);
    if (!f.vu.empty()) f.vu.copyTo(vuv);
  }
  cv::Mat lumaView() { return cv::Mat(static_cast<int>(height), static_cast<int>(width), CV_8UC1, y.data(), strideY); }
  cv::Mat chromaView() {
    return cv::Mat(static_cast<int>(height / 2), static_cast<int>(width / 2), CV_8UC2, vu.data(), strideVU);
  }
  uint8_t* yData() { return y.empty() ? nullptr : y.data(); }
  uint8_t* vuData() { return vu.empty() ? nullptr : vu.data(); }
};

uint32_t registerFrame(ZazaHandle h, HostFrame& anchor, HostFrame& frame, HostFrame& dst, ZazaRect* rect,
                       bool zeroStrides = false) {
  return MfnriKtXNRGAUM(h, anchor.yData(), 0, zeroStrides ? 0 : anchor.strideY, 0, frame.yData(), frame.vuData(),
                        zeroStrides ? 0 : frame.strideY, zeroStrides ? 0 : frame.strideVU, frame.width, frame.height,
                        dst.yData(), dst.vuData(), zeroStrides ? 0 : dst.strideY, zeroStrides ? 0 : dst.strideVU, 0,
                        rect);
}

// OpenCV renders the bursts on the calling thread (see serial_opencv.h).
class RegisterEntry : public zaza_test::SerialOpenCV {};

zaza_test::SyntheticBurst smallBurst(cv::Size size = cv::Size(640, 480)) {
  zaza_test::BurstSettings settings;
  settings.size = size;
  settings.frames = 2;
  settings.maxShift = 6;
  return zaza_test::renderBurst(settings);
}

TEST_F(RegisterEntry, InvalidHandle) {
  HostFrame a(64, 64), f(64, 64), d(64, 64);
  ZazaRect rect{1, 2, 3, 4};
  Instance cleared;
  cleared.configure();
  cleared.ctx().initialized = 0;
  zaza_test::LogCapture log;
  EXPECT_EQ(registerFrame(nullptr, a, f, d, &rect), 0xbeefcafeu);
  EXPECT_EQ(registerFrame(cleared.handle(), a, f, d, &rect), 0xbeefcafeu);
  cleared.ctx().initialized = 1;
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(rect.x, 1);
  EXPECT_EQ(rect.height, 4);
}

TEST_F(RegisterEntry, AbortBeforeTheDriver) {
  Instance inst;
  inst.configure();
  HostFrame a(64, 64), f(64, 64), d(64, 64);
  std::fill(d.y.begin(), d.y.end(), 5);
  ZazaRect rect{1, 2, 3, 4};
  inst.ctx().abortRequested.store(1);
  zaza_test::LogCapture log;
  EXPECT_EQ(registerFrame(inst.handle(), a, f, d, &rect), 28u);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].message, "srcStrideY = 64, srcStrideVU = 64, Width x Height = (64 x 64)");
  EXPECT_EQ(lines[1].message, "dstStrideY = 64, dstStrideVU = 64");
  EXPECT_EQ(lines[2].message, "\n Aborting: ZAZA MfnriKtXNRGAUM");
  for (const auto& l : lines) EXPECT_EQ(l.tag, "tolumfnrwrapper");
  EXPECT_EQ(rect.x, 1);
  EXPECT_EQ(d.y[0], 5);
}

// The host's protocol: its processing thread marks the frame running around the
// call; another thread aborts the frame and waits in ZazaAbortFrame until the mark is
// cleared, which then resets both flags. (The driver's own check points are covered
// by the driver's tests.)
TEST_F(RegisterEntry, AbortFromAnotherThreadWhileTheFrameRuns) {
  Instance inst;
  inst.configure();
  auto burst = smallBurst();
  HostFrame a(burst.frames[0]), f(burst.frames[1]), d(640, 480);
  ZazaRect rect{1, 2, 3, 4};
  ZazaSetFrameRunningState(inst.handle(), 1);
  std::thread aborter([&] { ZazaAbortFrame(inst.handle()); });
  while (ZazaIsFrameAborted(inst.handle()) == 0) std::this_thread::yield();
  zaza_test::LogCapture log;
  const uint32_t status = registerFrame(inst.handle(), a, f, d, &rect);
  ZazaSetFrameRunningState(inst.handle(), 0);
  aborter.join();
  EXPECT_EQ(status, 28u);
  EXPECT_EQ(rect.x, 1);
  EXPECT_EQ(rect.width, 3);
  EXPECT_EQ(log.find("Aborting: ZAZA MfnriKtXNRGAUM").size(), 1u);
  EXPECT_EQ(ZazaIsFrameAborted(inst.handle()), 0u);
  // The next frame registers normally.
  EXPECT_EQ(registerFrame(inst.handle(), a, f, d, &rect), 0u);
  EXPECT_GT(rect.width, 600);
}

// Stride 0 means rows back to back; wider strides give the same pixels and leave the
// padding alone; the same call twice gives the same bytes, rectangle and confidence.
TEST_F(RegisterEntry, StridesAndDeterminism) {
  auto burst = smallBurst();
  HostFrame a(burst.frames[0]), f(burst.frames[1]);
  HostFrame ap(burst.frames[0], 24, 8), fp(burst.frames[1], 40, 2);

  struct Run {
    std::vector<uint8_t> y, vu;
    ZazaRect rect;
    float confidence;
  };
  auto run = [&](HostFrame& anchor, HostFrame& frame, uint32_t padY, uint32_t padVU, bool zero) {
    Instance inst;
    inst.configure();
    HostFrame d(640, 480, padY, padVU);
    std::fill(d.y.begin(), d.y.end(), 0xAB);
    std::fill(d.vu.begin(), d.vu.end(), 0xCD);
    ZazaRect rect{-1, -1, -1, -1};
    EXPECT_EQ(registerFrame(inst.handle(), anchor, frame, d, &rect, zero), 0u);
    if (padY > 0) {
      EXPECT_EQ(d.y[640], 0xAB);  // padding after row 0
    }
    if (padVU > 0) {
      EXPECT_EQ(d.vu[640], 0xCD);
    }
    Run r;
    cv::Mat yv = d.lumaView().clone(), vuv = d.chromaView().clone();
    r.y.assign(yv.datastart, yv.dataend);
    r.vu.assign(vuv.datastart, vuv.dataend);
    r.rect = rect;
    r.confidence = inst.ctx().transform_confidence;
    return r;
  };
  const Run plain = run(a, f, 0, 0, false);
  const Run zero = run(a, f, 0, 0, true);
  const Run again = run(a, f, 0, 0, false);
  const Run padded = run(ap, fp, 16, 6, false);
  for (const Run* r : {&zero, &again, &padded}) {
    EXPECT_EQ(r->y, plain.y);
    EXPECT_EQ(r->vu, plain.vu);
    EXPECT_EQ(r->rect.x, plain.rect.x);
    EXPECT_EQ(r->rect.y, plain.rect.y);
    EXPECT_EQ(r->rect.width, plain.rect.width);
    EXPECT_EQ(r->rect.height, plain.rect.height);
    EXPECT_EQ(r->confidence, plain.confidence);
  }
  EXPECT_GT(plain.rect.width, 600);
}

// Odd, narrow and tiny frames: nothing is read or written outside the planes; frames
// below 8 pixels a side are copied with the whole-frame rectangle.
TEST_F(RegisterEntry, OddAndTinyFrames) {
  const cv::Size sizes[] = {{1001, 751}, {641, 17}, {17, 641}, {9, 9}, {8, 8}, {7, 9}, {9, 7},
                            {2, 2},      {1, 1},    {3, 1},    {1, 3}, {0, 0}, {16, 2}};
  for (const cv::Size s : sizes) {
    SCOPED_TRACE(s);
    Instance inst;
    inst.configure();
    zaza_test::SyntheticBurst burst;
    if (s.width >= 2 && s.height >= 2) {
      burst = smallBurst(s);
    } else {
      for (int i = 0; i < 2; ++i) {
        Nv21Frame fr{cv::Mat(s, CV_8UC1, cv::Scalar(100 + i)), cv::Mat(s.height / 2, s.width / 2, CV_8UC2)};
        burst.frames.push_back(fr);
      }
    }
    HostFrame a(burst.frames[0], 3, 1), f(burst.frames[1], 5, 3);
    HostFrame d(static_cast<uint32_t>(s.width), static_cast<uint32_t>(s.height), 1, 1);
    ZazaRect rect{-1, -1, -1, -1};
    ASSERT_EQ(registerFrame(inst.handle(), a, f, d, &rect), 0u);
    EXPECT_GE(rect.x, 0);
    EXPECT_GE(rect.y, 0);
    EXPECT_LE(rect.x + rect.width, s.width);
    EXPECT_LE(rect.y + rect.height, s.height);
    if (s.area() > 0 && (s.width < 8 || s.height < 8)) {
      EXPECT_EQ(rect.width, s.width);
      EXPECT_EQ(rect.height, s.height);
      EXPECT_EQ(cv::countNonZero(d.lumaView() != f.lumaView()), 0);
      EXPECT_EQ(inst.ctx().transform_confidence, 1.0f);
    }
  }
}

}  // namespace

namespace {

// Destination planes that share bytes (the chroma plane starting inside the luma
// plane) receive the luma first and then the chroma, whichever path the frame takes:
// the shared bytes hold the chroma, the rest the luma, the same bytes every time, and
// no two rows write the shared bytes at once.
TEST_F(RegisterEntry, DestinationPlanesOverlappingEachOther) {
  const uint32_t w = 200, h = 150;
  auto burst = smallBurst(cv::Size(w, h));
  HostFrame a(burst.frames[0]), f(burst.frames[1]), apart(w, h);
  HostFrame unrelated(
      Nv21Frame{cv::Mat(h, w, CV_8UC1, cv::Scalar(60)), cv::Mat(h / 2, w / 2, CV_8UC2, cv::Scalar(3, 4))});
  for (HostFrame* frame : {&f, &unrelated}) {
    SCOPED_TRACE(frame == &f ? "warped" : "copied");
    Instance inst;
    inst.configure();
    ZazaRect expectedRect{-1, -1, -1, -1};
    ASSERT_EQ(registerFrame(inst.handle(), a, *frame, apart, &expectedRect), 0u);
    const size_t lumaBytes = apart.y.size(), chromaAt = lumaBytes - 3 * w - 5;
    std::vector<uint8_t> expected(chromaAt + apart.vu.size());
    std::copy(apart.y.begin(), apart.y.end(), expected.begin());
    std::copy(apart.vu.begin(), apart.vu.end(), expected.begin() + static_cast<std::ptrdiff_t>(chromaAt));

    std::vector<uint8_t> shared(expected.size(), 0);
    ZazaRect rect{-1, -1, -1, -1};
    ASSERT_EQ(MfnriKtXNRGAUM(inst.handle(), a.yData(), 0, w, 0, frame->yData(), frame->vuData(), w, w, w, h,
                             shared.data(), shared.data() + chromaAt, w, w, 0, &rect),
              0u);
    EXPECT_TRUE(shared == expected);
    EXPECT_EQ(rect.x, expectedRect.x);
    EXPECT_EQ(rect.width, expectedRect.width);
  }
}

}  // namespace
