// The two point trackers: patch and window geometry at the borders, the warped
// window's sampling, predictions that cannot be used, and the warped tracker's small
// window buffer against the same tracking through a frame-sized scratch image.
#include "registration/ncc_trackers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <random>

#include "registration/ncc_match.h"
#include "support/homographies.h"
#include "support/serial_opencv.h"
#include "support/texture.h"

namespace zaza {
namespace {

using zaza_test::translation;

using NccTrackers = zaza_test::SerialOpenCV;

const cv::Size kPatch(8, 8), kSearch(18, 18);

cv::Mat texture(int rows, int cols, uint64_t seed) { return zaza_test::texture(rows, cols, seed, 1.2); }

// B(x, y) = A(x - dx, y - dy) for whole-pixel shifts; the uncovered border mirrored.
cv::Mat shifted(const cv::Mat& A, int dx, int dy) {
  cv::Mat M = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
  cv::Mat B;
  cv::warpAffine(A, B, M, A.size(), cv::INTER_NEAREST, cv::BORDER_REFLECT);
  return B;
}

struct Outcome {
  bool ok;
  cv::Point2f a, b;
};

const cv::Point2f kUntouched(-77.0f, -88.0f);

Outcome plain(const cv::Mat& A, const cv::Mat& B, cv::Point2f pA, cv::Point2f pB) {
  Outcome o{false, kUntouched, kUntouched};
  o.ok = trackNCCPerGrid(A, B, pA, pB, o.a, o.b, kPatch, kSearch, 0.5);
  return o;
}

Outcome warped(const cv::Mat& A, const cv::Mat& B, cv::Point2f pA, cv::Point2f pB, const cv::Mat& H) {
  Outcome o{false, kUntouched, kUntouched};
  o.ok = trackNCCPerGridWarped(A, B, pA, pB, o.a, o.b, kPatch, kSearch, 0.5, H.ptr<double>());
  return o;
}

TEST_F(NccTrackers, IdentityOnIdenticalImages) {
  const cv::Mat A = texture(120, 160, 1);
  const cv::Mat I = cv::Mat::eye(3, 3, CV_64F);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> x(10, 150), y(10, 110);
  int plainOk = 0, warpedOk = 0;
  for (int n = 0; n < 200; ++n) {
    const cv::Point2f p(std::round(x(rng)), std::round(y(rng)));
    const Outcome w = warped(A, A, p, p, I);
    if (w.ok) {
      ++warpedOk;
      EXPECT_EQ(w.a, p);
      EXPECT_EQ(w.b, w.a);  // exactly, in whole pixels
    }
    const Outcome o = plain(A, A, p, p);
    if (o.ok) {
      ++plainOk;
      EXPECT_EQ(o.a, p);
      EXPECT_LE(std::abs(o.b.x - o.a.x), 0.5f);
      EXPECT_LE(std::abs(o.b.y - o.a.y), 0.5f);
    }
  }
  EXPECT_GE(warpedOk, 190);
  EXPECT_GE(plainOk, 190);
}

TEST_F(NccTrackers, KnownShift) {
  const cv::Mat A = texture(120, 160, 2);
  const cv::Mat B = shifted(A, 3, -2);
  int ok = 0;
  for (int y = 20; y < 100; y += 9) {
    for (int x = 20; x < 140; x += 11) {
      const cv::Point2f p(static_cast<float>(x), static_cast<float>(y));
      // Plain: predicted where it was, found within the search range.
      const Outcome o = plain(A, B, p, p);
      ASSERT_TRUE(o.ok) << p;
      EXPECT_NEAR(o.b.x, x + 3.0f, 0.5f) << p;
      EXPECT_NEAR(o.b.y, y - 2.0f, 0.5f) << p;
      // Warped through the true motion: the match sits at the window's centre.
      const Outcome w = warped(A, B, p, p + cv::Point2f(3, -2), translation(3, -2));
      ASSERT_TRUE(w.ok) << p;
      EXPECT_EQ(w.b, p + cv::Point2f(3, -2));
      ok += o.ok && w.ok;
    }
  }
  EXPECT_GT(ok, 50);
}

TEST_F(NccTrackers, BorderGeometry) {
  const cv::Mat A = texture(100, 120, 4);
  const cv::Mat I = cv::Mat::eye(3, 3, CV_64F);
  // The patch must lie wholly inside A: at x = 2 it would start at column -2.
  EXPECT_FALSE(plain(A, A, {2, 50}, {2, 50}).ok);
  EXPECT_FALSE(warped(A, A, {50, 3}, {50, 3}, I).ok);
  EXPECT_FALSE(plain(A, A, {116.6f, 50}, {116, 50}).ok);  // round(112.6) + 8 > 120
  EXPECT_TRUE(plain(A, A, {4, 50}, {4, 50}).ok);
  EXPECT_TRUE(warped(A, A, {116, 50}, {116, 50}, I).ok);

  // Ties of the patch origin go to even: 20.5 - 4 rounds to 16, so outA.x = 20, while
  // the warped grid is centred on 21 (half away from zero); both find the point itself.
  Outcome o = plain(A, A, {20.5f, 30}, {20.5f, 30});
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.a, cv::Point2f(20, 30));
  EXPECT_NEAR(o.b.x, 20.0f, 0.5f);
  o = warped(A, A, {20.5f, 30}, {20.5f, 30}, I);
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.a, cv::Point2f(20, 30));
  EXPECT_EQ(o.b, cv::Point2f(20, 30));

  // A window clipped at the left border to 12 x 18 is not square: whole-pixel result.
  const cv::Mat B = shifted(A, 1, 0);
  o = plain(A, B, {4, 50}, {3, 50});
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.b, cv::Point2f(5, 50));
  // A clipped window narrower than the patch fails.
  EXPECT_FALSE(plain(A, A, {20, 50}, {-4.6f, 50}).ok);
  EXPECT_FALSE(plain(A, A, {20, 50}, {20, 99.0f + 6}).ok);
}

TEST_F(NccTrackers, UnusablePredictionsFailWithoutTouchingOutputs) {
  const cv::Mat A = texture(100, 120, 5);
  const cv::Mat I = cv::Mat::eye(3, 3, CV_64F);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const cv::Point2f bad[] = {{nan, 50},    {50, nan},   {inf, 50},    {-inf, 50},        {50, inf},   {1e30f, 50},
                             {50, -1e30f}, {-3e9f, 50}, {3e9f, 3e9f}, {120 + 18.5f, 50}, {50, -18.5f}};
  for (const cv::Point2f& pB : bad) {
    for (const Outcome& o : {plain(A, A, {50, 50}, pB), warped(A, A, {50, 50}, pB, I)}) {
      EXPECT_FALSE(o.ok) << pB;
      EXPECT_EQ(o.a, kUntouched);
      EXPECT_EQ(o.b, kUntouched);
    }
  }
  // Sample positions that are not finite: a vanishing denominator, or NaN entries.
  const cv::Mat vanishing = (cv::Mat_<double>(3, 3) << 1, 0, 0, 0, 1, 0, 0, 0, 0);
  const cv::Mat withNaN = (cv::Mat_<double>(3, 3) << 1, 0, std::nan(""), 0, 1, 0, 0, 0, 1);
  const cv::Mat through = (cv::Mat_<double>(3, 3) << 1, 0, 0, 0, 1, 0, 0.02, 0, -1);  // w = 0 at x = 50
  for (const cv::Mat& H : {vanishing, withNaN, through}) {
    const Outcome o = warped(A, A, {50, 50}, {50, 50}, H);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.b, kUntouched);
  }
}

TEST_F(NccTrackers, WarpedSampling) {
  // A horizontal ramp (activity 2) interpolates; a vertical step edge through the 2 x 2
  // neighbourhood is sampled from the nearest pixel from a height of 26 (activity 52),
  // interpolated at 25 (activity 50).
  cv::Mat ramp(20, 30, CV_8UC1);
  for (int x = 0; x < 30; ++x) ramp.col(x).setTo(10 + x);
  EXPECT_FLOAT_EQ(sampleForWarpedTracking(ramp, 10.25, 5.5), 20.25f);
  EXPECT_FLOAT_EQ(sampleForWarpedTracking(ramp, 10.0, 5.0), 20.0f);
  for (auto [height, expected] : {std::pair<int, float>{26, 100.0f}, {25, 110.0f}, {0, 100.0f}}) {
    cv::Mat step(20, 30, CV_8UC1, cv::Scalar(100));
    step.colRange(11, 30).setTo(100 + height);
    EXPECT_FLOAT_EQ(sampleForWarpedTracking(step, 10.4, 7.3), expected) << height;
  }
  // The last row interpolates along the row only; the last column along the column;
  // the last pixel is itself.
  cv::Mat grid(20, 30, CV_8UC1);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 30; ++x) grid.at<uint8_t>(y, x) = static_cast<uint8_t>(3 * x + 2 * y);
  }
  EXPECT_FLOAT_EQ(sampleForWarpedTracking(grid, 10.5, 19.0), 3 * 10.5f + 38);
  EXPECT_FLOAT_EQ(sampleForWarpedTracking(grid, 29.0, 4.25), 87 + 8.5f);
  EXPECT_FLOAT_EQ(sampleForWarpedTracking(grid, 29.0, 19.0), 125.0f);
}

// The warped tracker as first designed: a frame-sized scratch image whose window
// region receives the samples, so the window's row stride is the frame's width.
Outcome warpedThroughFrameSizedScratch(const cv::Mat& A, const cv::Mat& B, cv::Point2f pA, cv::Point2f pB,
                                       const double* H) {
  Outcome o{false, kUntouched, kUntouched};
  const cv::Rect pr(static_cast<int>(std::nearbyint(pA.x - 4)), static_cast<int>(std::nearbyint(pA.y - 4)), 8, 8);
  if ((pr & cv::Rect(0, 0, A.cols, A.rows)) != pr) return o;
  const cv::Mat patch = A(pr).clone();
  const cv::Rect sr =
      cv::Rect(static_cast<int>(std::nearbyint(pB.x - 9)), static_cast<int>(std::nearbyint(pB.y - 9)), 18, 18) &
      cv::Rect(0, 0, B.cols, B.rows);
  if (sr.width < 8 || sr.height < 8) return o;
  cv::Mat W(B.size(), CV_8UC1, cv::Scalar(0));
  cv::Mat MX(sr.height, sr.width, CV_32F), MY(sr.height, sr.width, CV_32F);
  for (int dx = -9; dx < 9; ++dx) {
    for (int dy = -9; dy < 9; ++dy) {
      const double X = std::round(pA.x) + dx, Y = std::round(pA.y) + dy;
      const double w = H[6] * X + H[7] * Y + H[8];
      const double x = std::max(std::min((H[0] * X + H[1] * Y + H[2]) / w, B.cols - 1.0), 0.0);
      const double y = std::max(std::min((H[3] * X + H[4] * Y + H[5]) / w, B.rows - 1.0), 0.0);
      const int u = std::min(9 + dx, sr.width - 1), v = std::min(9 + dy, sr.height - 1);
      MX.at<float>(v, u) = static_cast<float>(std::round(x));
      MY.at<float>(v, u) = static_cast<float>(std::round(y));
      W(sr).at<uint8_t>(v, u) = static_cast<uint8_t>(std::round(sampleForWarpedTracking(B, x, y)));
    }
  }
  cv::Point2f m;
  if (!matchNCC(W(sr), patch, 0.5, m)) return o;
  const int u = static_cast<int>(std::round(m.x + 4)), v = static_cast<int>(std::round(m.y + 4));
  o = {true, cv::Point2f(pr.x + 4.0f, pr.y + 4.0f), cv::Point2f(MX.at<float>(v, u), MY.at<float>(v, u))};
  return o;
}

TEST_F(NccTrackers, WarpedWindowBufferGivesTheFrameSizedScratchResults) {
  const cv::Mat A = texture(150, 200, 6);
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_real_distribution<float> px(-4, 204), py(-4, 154);
  int ok = 0, clipped = 0;
  for (int n = 0; n < 60; ++n) {
    // A small random perspective motion, and the frame seen through it.
    cv::Mat H = (cv::Mat_<double>(3, 3) << 1 + 0.02 * unit(rng), 0.03 * unit(rng), 4 * unit(rng), 0.03 * unit(rng),
                 1 + 0.02 * unit(rng), 4 * unit(rng), 1e-4 * unit(rng), 1e-4 * unit(rng), 1);
    cv::Mat B;
    cv::warpPerspective(A, B, H, A.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
    cv::add(B, cv::Scalar(3 * (n % 4)), B);
    for (int k = 0; k < 40; ++k) {
      const cv::Point2f pA(px(rng), py(rng));
      std::vector<cv::Point2f> pred;
      cv::perspectiveTransform(std::vector<cv::Point2f>{pA}, pred, H);
      const cv::Point2f pB =
          pred[0] + cv::Point2f(static_cast<float>(2 * unit(rng)), static_cast<float>(2 * unit(rng)));
      const Outcome got = warped(A, B, pA, pB, H);
      const Outcome want = warpedThroughFrameSizedScratch(A, B, pA, pB, H.ptr<double>());
      ASSERT_EQ(got.ok, want.ok) << n << " " << pA << " " << pB;
      if (want.ok) {
        ASSERT_EQ(got.a, want.a);
        ASSERT_EQ(got.b, want.b);
        ++ok;
        clipped += pB.x < 9 || pB.y < 9 || pB.x > 191 || pB.y > 141;
      }
    }
  }
  EXPECT_GT(ok, 1000);
  EXPECT_GT(clipped, 50);
}

}  // namespace
}  // namespace zaza
