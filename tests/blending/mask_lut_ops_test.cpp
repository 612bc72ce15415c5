// The lookup, threshold and difference-fold row operations, run through a pipeline on
// the worker pool.
#include "blending/mask_lut_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <opencv2/core.hpp>
#include <vector>

#include "engine/operation_pipeline.h"
#include "support/random_bytes.h"

namespace zaza {
namespace {

cv::Mat randomImage(int rows, int cols, uint32_t seed) {
  const std::vector<unsigned char> bytes = zaza_test::randomBytes(static_cast<size_t>(rows) * cols, seed);
  return cv::Mat(rows, cols, CV_8UC1, const_cast<unsigned char*>(bytes.data())).clone();
}

std::vector<unsigned char> identityCurve() {
  std::vector<unsigned char> c(256);
  std::iota(c.begin(), c.end(), 0);
  return c;
}

TEST(RowOpLUT, BuildsTheSegmentFormOfItsCurve) {
  // Segment 0 rises by 7, 1 by 3, 2 falls by 255, 3 rises by 255; the values between a
  // segment's ends are not read.
  std::vector<unsigned char> curve(256, 0);
  curve[0] = 10, curve[7] = 17;
  curve[8] = 20, curve[15] = 23;
  curve[16] = 255, curve[23] = 0;
  curve[24] = 0, curve[31] = 255;
  cv::Mat src(4, 4, CV_8UC1, cv::Scalar(0)), dst;
  RowOpLUT op(src, curve, dst);
  const int want[4] = {8, 3, -128, 127};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(want[k], op._lutSlope[k]) << "segment " << k;
  EXPECT_EQ(10, op._lutBase[0]);
  EXPECT_EQ(255, op._lutBase[2]);
  EXPECT_EQ(8u, op._rowWindow);
  EXPECT_EQ(4u, op._numRows);
}

TEST(RowOpLUT, IdentityCurveReproducesTheImageIntoTheCallersView) {
  // An odd width, so that the vector steps of the kernel leave a remainder, and an
  // output that is a view into a larger image: the rows land in the caller's pixels.
  const cv::Mat src = randomImage(37, 53, 7);
  cv::Mat big(40, 60, CV_8UC1, cv::Scalar(9));
  cv::Mat view = big(cv::Rect(3, 2, 53, 37));
  const uchar* before = view.data;
  OperationPipeline p;
  p.addOperation<RowOpLUT>(src, identityCurve(), view);
  p.run();
  EXPECT_EQ(before, view.data);
  EXPECT_EQ(0, cv::norm(src, view, cv::NORM_INF));
  EXPECT_EQ(9, big.at<uchar>(0, 0));
}

TEST(RowOpLUT, OutputThatIsTheSourceBecomesANewImage) {
  std::vector<unsigned char> invert(256);
  for (int i = 0; i < 256; ++i) invert[i] = static_cast<unsigned char>(255 - i);
  const cv::Mat original = randomImage(20, 33, 8);
  cv::Mat src = original.clone();
  cv::Mat dst = src;  // same pixels
  OperationPipeline p;
  p.addOperation<RowOpLUT>(src, invert, dst);
  p.run();
  EXPECT_NE(src.data, dst.data);
  EXPECT_EQ(0, cv::norm(src, original, cv::NORM_INF));
  for (int y = 0; y < src.rows; ++y) {
    for (int x = 0; x < src.cols; ++x) {
      // The segment form of 255 - i: slopes of -8, so exact.
      ASSERT_EQ(255 - src.at<uchar>(y, x), dst.at<uchar>(y, x)) << y << "," << x;
    }
  }
}

TEST(RowOpLUT, EmptySourceHasNoRowsAndEmptiesTheOutput) {
  cv::Mat src;
  cv::Mat dst(5, 5, CV_8UC1, cv::Scalar(1));
  OperationPipeline p;
  auto op = p.addOperation<RowOpLUT>(src, identityCurve(), dst);
  p.run();
  EXPECT_EQ(0u, op->_numRows);
  EXPECT_TRUE(dst.empty());
}

TEST(RowOpLUT, ShortCurveIsRejected) {
  cv::Mat src(4, 4, CV_8UC1, cv::Scalar(0)), dst;
  EXPECT_THROW(RowOpLUT(src, std::vector<unsigned char>(255), dst), std::invalid_argument);
}

TEST(RowOpThreshold, TwoLevelsAboveTheThreshold) {
  cv::Mat src(1, 256, CV_8UC1);
  for (int i = 0; i < 256; ++i) src.at<uchar>(0, i) = static_cast<uchar>(i);
  for (int t : {0, 1, 100, 254, 255}) {
    cv::Mat dst;
    OperationPipeline p;
    p.addOperation<RowOpThreshold>(src, static_cast<unsigned char>(t), dst);
    p.run();
    for (int i = 0; i < 256; ++i) ASSERT_EQ(i > t ? 255 : 0, dst.at<uchar>(0, i)) << "threshold " << t << " at " << i;
  }
}

// One fold case per column: the running value d, the motion value l (the curve maps a
// difference of |a - b| to it), the class byte and alpha.
struct FoldCase {
  const char* what;
  float alpha;
  uchar cls, d, l;
  int want;
};

void runFold(const std::vector<FoldCase>& cases) {
  for (const FoldCase& c : cases) {
    // The curve gives l for a difference of 40 and 0 elsewhere; a and b differ by 40 in
    // both orders over the row.
    std::vector<unsigned char> curve(256, 0);
    curve[40] = c.l;
    cv::Mat a(2, 9, CV_8UC1), b(2, 9, CV_8UC1);
    for (int x = 0; x < 9; ++x) {
      a.at<uchar>(0, x) = 50, b.at<uchar>(0, x) = 90;
      a.at<uchar>(1, x) = 200, b.at<uchar>(1, x) = 160;
    }
    cv::Mat classes(2, 9, CV_8UC1, cv::Scalar(c.cls));
    cv::Mat running(2, 9, CV_8UC1, cv::Scalar(c.d));
    OperationPipeline p;
    p.addOperation<RowOpAbsDiffLut>(a, b, curve, running, classes, c.alpha);
    p.run();
    cv::Mat want(2, 9, CV_8UC1, cv::Scalar(c.want));
    EXPECT_EQ(0, cv::norm(running, want, cv::NORM_INF)) << c.what << ": got " << int(running.at<uchar>(0, 0));
  }
}

TEST(RowOpAbsDiffLut, FoldRules) {
  const float a07 = 0.7f;
  runFold({
      {"class -1 at alpha 0.5", 0.5f, 255, 10, 20, 255},
      {"class -1 at alpha 0", 0.0f, 255, 0, 0, 255},
      {"alpha 1, class 0, d > l", 1.0f, 0, 200, 100, 200},
      {"alpha 1, class 0, d < l", 1.0f, 0, 50, 100, 100},
      {"alpha 1, class -2, d > l", 1.0f, 254, 200, 100, 200},
      {"alpha 1, class -128, d < l", 1.0f, 128, 50, 100, 100},
      {"alpha 0.5, class -2", 0.5f, 254, 200, 100, 150},
      {"alpha 0.5, class 0", 0.5f, 0, 200, 100, 100},
      {"alpha 0.5, class 127", 0.5f, 127, 200, 100, 100},
      {"alpha 0.5, class -2, d <= l gives l", 0.5f, 254, 100, 100, 100},
      {"l 0, class -2", a07, 254, 201, 0, static_cast<int>(a07 * 201.0f)},
      {"class -128, fused blend", a07, 128, 201, 77, static_cast<int>(std::fma(a07, 201.0f, (1.0f - a07) * 77.0f))},
      // 0.7 * 13 + 0.3 * 3 is 9.99999905 when the product is rounded before the sum.
      {"class -128, one rounding", 0.7f, 128, 13, 3, 10},
      {"alpha 0: class 0 gives 0", 0.0f, 0, 200, 100, 0},
      {"alpha 0: class -2 gives l", 0.0f, 254, 200, 100, 100},
      // Outside [0, 1] the result saturates instead of keeping its low 8 bits.
      {"alpha 1.2, class 0", 1.2f, 0, 255, 10, 255},
      {"alpha 1.2, class -2, d > l", 1.2f, 254, 250, 10, 255},
      {"alpha -0.2, class 0", -0.2f, 0, 255, 10, 0},
      {"alpha -0.2, class -2, d > l", -0.2f, 254, 250, 10, 0},
      {"alpha NaN, class 0", std::nanf(""), 0, 200, 100, 0},
  });
}

TEST(RowOpAbsDiffLut, SmallerSecondImageOrClassImageIsRejected) {
  cv::Mat a(4, 6, CV_8UC1, cv::Scalar(0)), small(4, 5, CV_8UC1, cv::Scalar(0)), dst;
  const std::vector<unsigned char> curve(256, 0);
  EXPECT_THROW(RowOpAbsDiffLut(a, small, curve, dst, a, 1.0f), std::invalid_argument);
  EXPECT_THROW(RowOpAbsDiffLut(a, a, curve, dst, small, 1.0f), std::invalid_argument);
  EXPECT_THROW(RowOpAbsDiffLut(a, a, std::vector<unsigned char>(100), dst, a, 1.0f), std::invalid_argument);
}

}  // namespace
}  // namespace zaza
