// The two-stage box blur against a plain mirrored window sum, its scale constants, its
// ring size, in-place use and the kernel fitting that keeps every window inside the
// image.
#include "blending/box_blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <opencv2/core.hpp>
#include <vector>

#include "blending/kernel_fit.h"
#include "engine/operation_pipeline.h"
#include "support/random_bytes.h"
#include "support/reference_box_blur.h"

namespace zaza {
namespace {

cv::Mat randomImage(int rows, int cols, uint32_t seed) {
  const std::vector<unsigned char> bytes = zaza_test::randomBytes(static_cast<size_t>(rows) * cols, seed);
  return cv::Mat(rows, cols, CV_8UC1, const_cast<unsigned char*>(bytes.data())).clone();
}

cv::Mat blurred(const cv::Mat& src, cv::Size ksize) {
  cv::Mat in = src, stage1, out;
  OperationPipeline p;
  p.addOperation<RowOpBlurS1>(in, ksize, stage1);
  p.addOperation<RowOpBlurS2>(stage1, ksize, out);
  p.run();
  return out;
}

void expectEqualImages(const cv::Mat& want, const cv::Mat& got, const std::string& what) {
  ASSERT_EQ(want.size(), got.size()) << what;
  for (int y = 0; y < want.rows; ++y) {
    for (int x = 0; x < want.cols; ++x) {
      ASSERT_EQ(want.at<uchar>(y, x), got.at<uchar>(y, x)) << what << " at (" << y << ", " << x << ")";
    }
  }
}

TEST(BoxBlur, ScaleConstantsOfOddKernels) {
  const struct {
    int k, shift, mult;
  } cases[] = {
      {3, 0, 3641}, {5, 0, 1311}, {7, 0, 669},  {9, 0, 405},  {11, 0, 271},  {15, 1, 291},
      {21, 2, 297}, {31, 3, 273}, {45, 4, 259}, {63, 5, 264}, {101, 7, 411},
  };
  for (const auto& c : cases) {
    const BlurScale s = blurScale(cv::Size(c.k, c.k));
    EXPECT_EQ(c.shift, s.shift) << c.k;
    EXPECT_EQ(c.mult, s.mult) << c.k;
    // The operation keeps the same pair.
    cv::Mat stage1(c.k, c.k, CV_32SC1), out;
    RowOpBlurS2 op(stage1, cv::Size(c.k, c.k), out);
    EXPECT_EQ(c.shift, op._shift) << c.k;
    EXPECT_EQ(c.mult, op._mult) << c.k;
  }
}

TEST(BoxBlur, RingMaskIsTheSmallestPowerOfTwoMinusOneAboveHeightPlus32) {
  const struct {
    int height;
    uint32_t mask;
  } cases[] = {{2, 63}, {3, 63}, {31, 63}, {32, 127}, {95, 127}, {96, 255}, {101, 255}, {223, 255}, {224, 511}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.mask, blurRingMask(c.height)) << c.height;
    cv::Mat src(c.height + 1, 3, CV_8UC1, cv::Scalar(0)), stage1, out;
    RowOpBlurS1 s1(src, cv::Size(3, c.height), stage1);
    RowOpBlurS2 s2(stage1, cv::Size(3, c.height), out);
    EXPECT_EQ(c.mask, s1._ringMask) << c.height;
    EXPECT_EQ(c.mask, s2._ringMask) << c.height;
    EXPECT_EQ(1u, s1._rowWindow);
    EXPECT_EQ(8u, s2._rowWindow);
    EXPECT_EQ(c.height / 2, s2._rowLag);
    EXPECT_EQ(65535u, s2._dstRowMask);
  }
}

// A flat image keeps its value under every odd kernel; under even kernels, whose window
// is larger than the area they divide by, flat 255 still gives 255 (the scaled sum
// saturates instead of wrapping to 0).
TEST(BoxBlur, FlatImages) {
  for (int k = 3; k <= 101; k += 2) {
    for (int value : {0, 1, 77, 254, 255}) {
      const cv::Mat flat(k + 4, k + 7, CV_8UC1, cv::Scalar(value));
      const cv::Mat out = blurred(flat, cv::Size(k, k));
      ASSERT_EQ(0, cv::norm(out, flat, cv::NORM_INF)) << "k " << k << " value " << value;
    }
  }
  for (int k = 2; k <= 100; k += 2) {
    const cv::Mat flat(k + 3, k + 5, CV_8UC1, cv::Scalar(255));
    const cv::Mat out = blurred(flat, cv::Size(k, k));
    ASSERT_EQ(0, cv::norm(out, flat, cv::NORM_INF)) << "even k " << k;
  }
}

TEST(BoxBlur, SinglePixelCountsOncePerMirroredCopy) {
  cv::Mat src(6, 6, CV_8UC1, cv::Scalar(0));
  src.at<uchar>(1, 1) = 90;
  const cv::Mat out = blurred(src, cv::Size(3, 3));
  const uchar want[6][6] = {
      {40, 20, 20, 0, 0, 0}, {20, 10, 10, 0, 0, 0}, {20, 10, 10, 0, 0, 0},
      {0, 0, 0, 0, 0, 0},    {0, 0, 0, 0, 0, 0},    {0, 0, 0, 0, 0, 0},
  };
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(want[y][x], out.at<uchar>(y, x)) << y << "," << x;
  }
}

TEST(BoxBlur, WindowSumRounding) {
  // The 3 x 3 window of the centre of a 3 x 3 image is the whole image.
  const struct { int sum, want; } cases[] = {{1000, 111}, {1004, 112}};
  for (const auto& c : cases) {
    cv::Mat src(3, 3, CV_8UC1, cv::Scalar(111));
    for (int i = 0, extra = c.sum - 999; i < extra; ++i) src.at<uchar>(i / 3, i % 3) = 112;
    ASSERT_EQ(c.sum, cv::sum(src)[0]);
    EXPECT_EQ(c.want, blurred(src, cv::Size(3, 3)).at<uchar>(1, 1)) << c.sum;
  }
}

// Every kernel size 2 .. 101, on images of 2v + 1 to 2v + 9 rows and, independently, as
// many columns (the first a window as large as the image), random contents.
TEST(BoxBlur, EqualsThePlainWindowSumForEveryKernelAndSmallImages) {
  uint32_t seed = 100;
  for (int k = 2; k <= 101; ++k) {
    const int span = 2 * (k / 2) + 1;
    for (int i = 0; i < 9; ++i) {
      const cv::Mat src = randomImage(span + i, span + (i * 5) % 9, seed++);
      expectEqualImages(
          zaza_test::referenceBoxBlur(src, cv::Size(k, k)), blurred(src, cv::Size(k, k)),
          "k " + std::to_string(k) + " image " + std::to_string(src.rows) + "x" + std::to_string(src.cols));
      if (HasFatalFailure()) return;
    }
  }
}

// Images far taller than the stage-1 ring, so that it wraps many times, and kernels
// whose width and height differ.
TEST(BoxBlur, EqualsThePlainWindowSumOnTallImagesAndUnequalKernels) {
  const struct {
    cv::Size ksize;
    int rows, cols;
  } cases[] = {
      {{3, 3}, 300, 17}, {{22, 22}, 260, 41},  {{45, 45}, 400, 53}, {{7, 3}, 150, 20},
      {{3, 31}, 200, 9}, {{41, 29}, 30, 1000}, {{2, 2}, 500, 3},
  };
  uint32_t seed = 7;
  for (const auto& c : cases) {
    const cv::Mat src = randomImage(c.rows, c.cols, seed++);
    expectEqualImages(zaza_test::referenceBoxBlur(src, c.ksize), blurred(src, c.ksize),
                      std::to_string(c.ksize.width) + "x" + std::to_string(c.ksize.height) + " kernel");
  }
}

TEST(BoxBlur, InPlaceEqualsOutOfPlace) {
  for (int k : {3, 22, 45, 89}) {
    const cv::Mat src = randomImage(140, 97, 30 + k);
    cv::Mat image = src.clone(), stage1;
    OperationPipeline p;
    p.addOperation<RowOpBlurS1>(image, cv::Size(k, k), stage1);
    p.addOperation<RowOpBlurS2>(stage1, cv::Size(k, k), image);
    p.run();
    expectEqualImages(blurred(src, cv::Size(k, k)), image, "in place, k " + std::to_string(k));
  }
}

TEST(BoxBlur, WindowsThatDoNotFitAreRejected) {
  cv::Mat src(4, 10, CV_8UC1, cv::Scalar(0)), stage1(4, 10, CV_32SC1), out;
  EXPECT_THROW(RowOpBlurS1(src, cv::Size(5, 5), stage1), std::invalid_argument);
  EXPECT_THROW(RowOpBlurS2(stage1, cv::Size(5, 5), out), std::invalid_argument);
  EXPECT_THROW(RowOpBlurS1(src, cv::Size(11, 3), stage1), std::invalid_argument);
  EXPECT_THROW(RowOpBlurS1(src, cv::Size(1, 1), stage1), std::invalid_argument);
  EXPECT_NO_THROW(RowOpBlurS1(src, cv::Size(9, 3), stage1));
}

TEST(KernelFit, LowersEachDimensionToTheLargestOddWindowThatFits) {
  const int huge = std::numeric_limits<int>::max();
  const struct {
    int kernel;
    cv::Size image, want;
  } cases[] = {
      {5, {100, 100}, {5, 5}},
      {22, {100, 100}, {22, 22}},
      {22, {22, 100}, {21, 22}},
      {22, {23, 23}, {22, 22}},
      {1807, {40, 40}, {39, 39}},
      {41, {1000, 30}, {41, 29}},
      {huge, {64, 33}, {63, 33}},
      {3, {3, 3}, {3, 3}},
      {2, {3, 3}, {2, 2}},
      // No blur: a kernel below 2, or a window that cannot reach 3 pixels.
      {1, {100, 100}, {0, 0}},
      {-7, {100, 100}, {0, 0}},
      {3, {100, 2}, {0, 0}},
      {101, {2, 50}, {0, 0}},
      {5, {0, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, fitBoxKernel(c.kernel, c.image)) << c.kernel << " on " << c.image;
  }
}

TEST(KernelFit, OddKernelsFromAnyFloat) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    int want;
  } cases[] = {{0.0f, 1},          {2.0f, 3},         {4.9f, 5},           {41.99f, 41},       {-3.5f, -3},
               {std::nanf(""), 1}, {inf, 2147483647}, {-inf, -2147483647}, {1e20f, 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(c.want, oddBoxKernel(c.value)) << c.value;
}

// A kernel far larger than the image (a guide blur factor of 0.01 on a bright
// difference) blurs with the largest window that fits, inside the image's memory.
TEST(KernelFit, OversizedKernelBlursWithTheFittedWindow) {
  const cv::Mat src = randomImage(40, 40, 5);
  cv::Mat in = src.clone(), stage1, out;
  OperationPipeline p;
  ASSERT_TRUE(addBoxBlur(p, in, 1807, stage1, out));
  p.run();
  expectEqualImages(zaza_test::referenceBoxBlur(src, cv::Size(39, 39)), out, "fitted 1807");

  cv::Mat twoRows = randomImage(2, 50, 6), stage1b, outb;
  OperationPipeline q;
  EXPECT_FALSE(addBoxBlur(q, twoRows, 5, stage1b, outb));
  EXPECT_TRUE(q._operations.empty());
}

}  // namespace
}  // namespace zaza
