#include "blending/warp_error.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace zaza {
namespace {

// Top-left corners of the four patches of a W x H image, in summing order.
std::vector<cv::Point> patchCorners(int w, int h) { return {{16, 16}, {w - 16, 16}, {16, h - 16}, {w - 16, h - 16}}; }

cv::Mat randomImage(int rows, int cols, int seed) {
  cv::Mat m(rows, cols, CV_8UC1);
  cv::RNG rng(static_cast<uint64_t>(seed));
  rng.fill(m, cv::RNG::UNIFORM, 0, 256);
  return m;
}

TEST(WarpError, IdenticalImagesScoreZero) {
  const cv::Mat a = randomImage(60, 80, 1);
  for (float sigma : {0.0f, 5.0f}) EXPECT_EQ(EstimateWarpError(a, a.clone(), sigma), 0.0f);
}

// 0 against 255 in one patch gives 255/256 there and a quarter of that overall,
// exactly, wherever the patch is (the left and right patches sum alike), and either
// way round.
TEST(WarpError, OneFullyDifferentPatch) {
  const int w = 70, h = 50;
  for (const cv::Point& p : patchCorners(w, h)) {
    cv::Mat a(h, w, CV_8UC1, cv::Scalar(0));
    cv::Mat b = a.clone();
    b(cv::Rect(p.x, p.y, 8, 8)).setTo(255);
    EXPECT_EQ(EstimateWarpError(a, b, 0.0f), 0.2490234375f) << p;
    EXPECT_EQ(EstimateWarpError(b, a, 0.0f), 0.2490234375f) << p;
  }
}

TEST(WarpError, NoiseAllowanceIsTakenOffAndFloored) {
  const cv::Mat a(40, 40, CV_8UC1, cv::Scalar(100));
  const cv::Mat b(40, 40, CV_8UC1, cv::Scalar(110));
  // Each patch mean is 10/111.
  EXPECT_NEAR(EstimateWarpError(a, b, 5.0f), 10.0 / 111 - 5.0 / 255, 1e-6);
  EXPECT_NEAR(EstimateWarpError(a, b, 5.0f), 0.0704823, 1e-6);
  EXPECT_EQ(EstimateWarpError(a, b, 30.0f), 0.0f);
  EXPECT_EQ(EstimateWarpError(a, b, std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(WarpError, OnlyThePatchesAreRead) {
  const int w = 64, h = 48;
  const cv::Mat a = randomImage(h, w, 2);
  const cv::Mat b = randomImage(h, w, 3);
  const float score = EstimateWarpError(a, b, 1.0f);
  EXPECT_GT(score, 0.0f);
  // Everything outside the patches replaced, the frame read through a wider stride.
  cv::Mat other = randomImage(h, w + 20, 4);
  cv::Mat frame = other(cv::Rect(7, 0, w, h));
  cv::Mat anchor = randomImage(h, w, 5);
  for (const cv::Point& p : patchCorners(w, h)) {
    const cv::Rect patch(p.x, p.y, 8, 8);
    b(patch).copyTo(frame(patch));
    a(patch).copyTo(anchor(patch));
  }
  EXPECT_EQ(EstimateWarpError(anchor, frame, 1.0f), score);
}

// The score is reproducible to the bit: every patch is summed row by row and left to
// right, and the four means are added in turn (top left, top right, bottom left,
// bottom right). On these ramps, summing a patch column by column gives
// 0x1.fb06dep-2, two interleaved partial sums per row 0x1.fb06dcp-2, and adding the
// means in pairs 0x1.fb06dap-2.
TEST(WarpError, SumsInAFixedOrder) {
  cv::Mat a(40, 40, CV_8UC1), b(40, 40, CV_8UC1);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      a.at<uchar>(y, x) = static_cast<uchar>((x + 91 * y) & 255);
      b.at<uchar>(y, x) = static_cast<uchar>((2 * x + 29 * y + 11) & 255);
    }
  }
  EXPECT_EQ(EstimateWarpError(a, b, 1.0f), 0x1.fb06d8p-2f);
}

// The smallest image the patches fit: the left and right patches overlap.
TEST(WarpError, TwentyFourSquareIsScored) {
  const cv::Mat a(24, 24, CV_8UC1, cv::Scalar(0));
  cv::Mat b = a.clone();
  b(cv::Rect(16, 16, 8, 8)).setTo(255);  // top left only; top right is columns 8 to 15
  EXPECT_EQ(EstimateWarpError(a, b, 0.0f), 0.2490234375f);
}

TEST(WarpError, ImagesTooSmallForThePatchesScoreZeroUnread) {
  unsigned char byte = 7;
  for (const cv::Size size : {cv::Size(23, 40), cv::Size(40, 23), cv::Size(0, 0)}) {
    // Headers over a single byte: a read of any patch pixel would be out of bounds.
    const cv::Mat a(size.height, size.width, CV_8UC1, &byte, 0);
    EXPECT_EQ(EstimateWarpError(a, a, 0.0f), 0.0f) << size;
  }
}

}  // namespace
}  // namespace zaza
