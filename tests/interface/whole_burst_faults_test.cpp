// Whole bursts with unusual but legal inputs, in buffers of exactly the bytes their
// strides describe, so that the address sanitizer catches any access past a plane:
// random sizes (odd ones too), strides wider than a row, rectangles inside, outside
// and degenerate, and tuning values that are not finite. Every call must return one
// of the header's statuses, without a fault.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "orvix_zaza_t4.h"
#include "support/host_burst.h"
#include "support/serial_opencv.h"
#include "support/texture.h"

namespace {

// OpenCV's own work (rendering the bursts, its calls inside the entries) on the calling
// thread, as the thread sanitizer needs.
class WholeBurstFaults : public zaza_test::SerialOpenCV {};

using zaza_test::HostBurst;
using zaza_test::HostPlanes;

bool isHeaderStatus(uint32_t s) {
  return s == ZAZA_OK || s == ZAZA_ERR_ABORTED || s == ZAZA_ERR_INVALID_HANDLE || s == ZAZA_ERR_INVALID_ARGUMENT ||
         s == ZAZA_ERR_OUT_OF_MEMORY || s == ZAZA_ERR_INTERNAL;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Seven tuning values; the first sets are ordinary, the rest push every strength out
// of its range.
struct Tuning {
  float deghosting, smoothing, dtfY, dtfChroma;
};
const Tuning kTunings[] = {
    {0.5f, 0.5f, 0.5f, 0.5f},  {0.0f, 0.0f, 0.0f, 0.0f},  {1.0f, 1.0f, 2.0f, 1.0f},   {-1.0f, -1.0f, -1.0f, -1.0f},
    {kNaN, kNaN, kNaN, kNaN},  {kInf, kInf, kInf, kInf},  {-kInf, 0.5f, kNaN, -1.0f}, {1e30f, -1e30f, 1e30f, 1e-30f},
    {0.5f, kInf, -1.0f, 2.0f}, {kNaN, 0.5f, 0.5f, -kInf},
};

// A frame's rectangle as a host might pass it.
ZazaRect rectOfKind(int kind, const ZazaRect& registered, int W, int H, std::mt19937& rng) {
  std::uniform_int_distribution<int> u(0, 1 << 20);
  switch (kind) {
    case 0:  // as registration returned it
      return registered;
    case 1: {  // inside the frame
      const int x = u(rng) % std::max(1, W / 4);
      const int y = u(rng) % std::max(1, H / 4);
      return ZazaRect{x, y, W - x - u(rng) % std::max(1, W / 4), H - y - u(rng) % std::max(1, H / 4)};
    }
    case 2:  // past the frame's right or bottom edge
      return ZazaRect{W / 2, H / 3, W, H};
    case 3:  // wholly outside
      return ZazaRect{W + 5, -H - 9, 10, 10};
    case 4:  // degenerate: empty or negative
      return ZazaRect{3, 3, 0, u(rng) % 2 == 0 ? -7 : 0};
    default:  // overflowing 32 bits
      return ZazaRect{INT_MAX - 3, INT_MIN + 2, INT_MAX, INT_MAX};
  }
}

TEST_F(WholeBurstFaults, RandomSizesStridesRectanglesAndTuning) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> side(8, 700);
  std::uniform_int_distribution<int> pad(0, 1);
  std::uniform_int_distribution<int> padBytes(1, 97);
  std::uniform_int_distribution<int> frames(1, 4);
  std::uniform_int_distribution<int> rectKind(0, 5);
  std::uniform_int_distribution<int> tuning(0, static_cast<int>(std::size(kTunings)) - 1);
#if defined(ZAZA_CHECKED)
  const int bursts = 24;
#else
  const int bursts = 40;
#endif
  for (int b = 0; b < bursts; ++b) {
    const uint32_t W = static_cast<uint32_t>(side(rng));
    const uint32_t H = static_cast<uint32_t>(side(rng));
    const uint32_t padY = pad(rng) ? static_cast<uint32_t>(padBytes(rng)) : 0;
    const uint32_t padVU = pad(rng) ? static_cast<uint32_t>(padBytes(rng)) : 0;
    const uint32_t n = static_cast<uint32_t>(frames(rng));
    const Tuning t = kTunings[tuning(rng)];
    const std::string what = "burst " + std::to_string(b) + ": " + std::to_string(W) + "x" + std::to_string(H) +
                             " pads " + std::to_string(padY) + "/" + std::to_string(padVU) + ", " + std::to_string(n) +
                             " frames, tuning " + std::to_string(t.deghosting) + " " + std::to_string(t.smoothing) +
                             " " + std::to_string(t.dtfY) + " " + std::to_string(t.dtfChroma);

    // A textured scene shifted a little per frame.
    HostBurst burst(n, W, H, padY, padVU);
    const cv::Mat scene = zaza_test::texture(static_cast<int>(H) + 16, static_cast<int>(W) + 16, 7 + b, 1.5);
    for (uint32_t i = 0; i < n; ++i) {
      const cv::Mat luma = scene(cv::Rect(static_cast<int>(i % 3) * 4, static_cast<int>(i / 3) * 3, W, H));
      cv::Mat chroma(static_cast<int>(H / 2), static_cast<int>(W / 2), CV_8UC2, cv::Scalar(120 + i, 136 - i));
      burst.frames[i].assign(luma, chroma);
    }

    const ZazaHandle handle = Mfnry303();
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(
        Mfnrjmf9K6K5NQ(handle, b % 2 == 1, b % 3 == 1, b % 5 == 2, t.deghosting, t.smoothing, t.dtfY, t.dtfChroma),
        ZAZA_OK)
        << what;

    // Register frames 1 ... n - 1 into planes of their own, which then stand for them.
    const HostPlanes& a = burst.frames[0];
    for (uint32_t i = 1; i < n; ++i) {
      HostPlanes dst(W, H, padY, padVU);
      HostPlanes& f = burst.frames[i];
      ZazaRect rect{-1, -1, -1, -1};
      const uint32_t st =
          MfnriKtXNRGAUM(handle, const_cast<uint8_t*>(a.y.data()), 0, a.strideY, 0, f.yData(), f.vuData(), f.strideY,
                         f.strideVU, W, H, dst.yData(), dst.vuData(), dst.strideY, dst.strideVU, 0, &rect);
      ASSERT_TRUE(isHeaderStatus(st)) << what << ": register " << i << " status " << st;
      if (st == ZAZA_OK) {
        EXPECT_EQ(cv::Rect(rect.x, rect.y, rect.width, rect.height) & cv::Rect(0, 0, W, H),
                  cv::Rect(rect.x, rect.y, rect.width, rect.height))
            << what << ": register " << i;
        f = dst;
      }
      burst.rects[i] = rectOfKind(rectKind(rng), rect, static_cast<int>(W), static_cast<int>(H), rng);
    }
    burst.rects[0] = ZazaRect{INT_MIN, 77, -1, INT_MAX};  // never read

    const uint32_t st = burst.process(handle);
    ASSERT_TRUE(isHeaderStatus(st)) << what << ": process status " << st;
    if (st == ZAZA_OK) {
      const cv::Rect roi(burst.goodRoi.x, burst.goodRoi.y, burst.goodRoi.width, burst.goodRoi.height);
      EXPECT_EQ(roi & cv::Rect(0, 0, W, H), roi) << what;
      EXPECT_LE(burst.nFramesBlended, std::max(n - 1, 1u)) << what;
    }
    EXPECT_EQ(Mfnry404(handle), ZAZA_OK);
  }
}

}  // namespace
