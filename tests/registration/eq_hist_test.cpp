// Equalisation tables from the row-wise partial histograms, and their application.
#include "registration/eq_hist.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "engine/operation_pipeline.h"

namespace zaza {
namespace {

cv::Mat tableOf(const cv::Mat& img, bool pooled) {
  cv::Mat lut;
  RowOpGenHistLUT op(img, lut);
  OperationPipeline p;
  p.addOperation(op);
  if (pooled) {
    p.run();
  } else {
    p.runSequential();
  }
  return lut;
}

TEST(EqHist, TableExamples) {
  // Half 0, half 255: pdf[0] = 127.5 is truncated, the rest rounded.
  cv::Mat halves(10, 16, CV_8UC1, cv::Scalar(0));
  halves.colRange(8, 16).setTo(255);
  cv::Mat lut = tableOf(halves, true);
  ASSERT_EQ(lut.size(), cv::Size(256, 1));
  EXPECT_EQ(lut.at<uint8_t>(0), 127);
  for (int i = 1; i < 255; ++i) ASSERT_EQ(lut.at<uint8_t>(i), 128) << i;
  EXPECT_EQ(lut.at<uint8_t>(255), 255);

  // Constant images.
  for (int v : {0, 1, 77, 255}) {
    cv::Mat flat(37, 53, CV_8UC1, cv::Scalar(v));
    lut = tableOf(flat, true);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(lut.at<uint8_t>(i), (i < v) ? 0 : 255) << "v " << v << " i " << i;
  }

  // Every value equally often: cdf[i] = (i + 1) * 255 / 256.
  cv::Mat ramp(16, 256, CV_8UC1);
  for (int y = 0; y < ramp.rows; ++y) {
    for (int x = 0; x < 256; ++x) ramp.at<uint8_t>(y, x) = static_cast<uint8_t>((x + 37 * y) & 255);
  }
  lut = tableOf(ramp, true);
  EXPECT_EQ(lut.at<uint8_t>(0), 0);
  EXPECT_EQ(lut.at<uint8_t>(1), 2);
  EXPECT_EQ(lut.at<uint8_t>(255), 255);
  for (int i = 1; i < 255; ++i) {
    const double expected = std::floor((i + 1) * 255.0 / 256.0 + 0.5);
    ASSERT_NEAR(lut.at<uint8_t>(i), expected, 1) << i;
  }
}

TEST(EqHist, PooledAndSequentialRunsGiveTheSameTable) {
  // Many rows, so that rows r and r + 8 share a partial histogram on the pool.
  cv::Mat img(1037, 311, CV_8UC1);
  cv::randn(img, 90, 40);
  const cv::Mat pooled = tableOf(img, true);
  const cv::Mat sequential = tableOf(img, false);
  EXPECT_EQ(cv::norm(pooled, sequential, cv::NORM_INF), 0);

  int hist[256] = {};
  for (int y = 0; y < img.rows; ++y) {
    for (int x = 0; x < img.cols; ++x) ++hist[img.at<uint8_t>(y, x)];
  }
  float cdf = 0.0f;
  for (int i = 0; i < 256; ++i) {
    cdf += static_cast<float>(hist[i]) * 255.0f / static_cast<float>(img.total());
    const int expected = i == 0 ? static_cast<int>(cdf) : static_cast<int>(std::floor(double(cdf) + 0.5));
    ASSERT_EQ(pooled.at<uint8_t>(i), expected) << i;
  }
}

TEST(EqHist, LevelWithoutPixelsGetsNoTable) {
  // Rows but no columns: no division by zero, the table is left empty; a sequential
  // run (which calls postprocess even without rows) is refused the same way.
  for (cv::Size size : {cv::Size(0, 12), cv::Size(9, 0)}) {
    cv::Mat level(size, CV_8UC1);
    cv::Mat lut(1, 256, CV_8UC1, cv::Scalar(7));
    {
      RowOpGenHistLUT op(level, lut);
      OperationPipeline p;
      p.addOperation(op);
      p.runSequential();
      p.run();
    }
    EXPECT_TRUE(lut.empty()) << size;
    // Its equalisation has nothing to read and does nothing.
    cv::Mat eq(size, CV_8UC1);
    RowOpEqHist eqOp(level, eq, lut);
    OperationPipeline p;
    p.addOperation(eqOp);
    p.run();
  }
  int hist[8 * 256] = {};
  float pdf[256], cdf[256];
  unsigned char table[256] = {};
  EXPECT_FALSE(compHistLUT(hist, 0, 100, pdf, cdf, table));
  EXPECT_FALSE(compHistLUT(hist, 100, 0, pdf, cdf, table));
}

TEST(EqHist, EqualisationMapsEveryRowThroughTheTable) {
  cv::Mat src(45, 70, CV_8UC1);
  cv::randu(src, 0, 256);
  cv::Mat lut(1, 256, CV_8UC1);
  for (int i = 0; i < 256; ++i) lut.at<uint8_t>(i) = static_cast<uint8_t>(255 - (i * 7) % 256);
  // Source and destination as regions of wider images (strides differ from width).
  cv::Mat bigSrc(50, 90, CV_8UC1, cv::Scalar(0)), bigDst(50, 100, CV_8UC1, cv::Scalar(0));
  src.copyTo(bigSrc(cv::Rect(3, 2, 70, 45)));
  cv::Mat dst = bigDst(cv::Rect(5, 1, 70, 45));
  RowOpEqHist op(bigSrc(cv::Rect(3, 2, 70, 45)), dst, lut);
  OperationPipeline p;
  p.addOperation(op);
  p.run();
  cv::Mat expected;
  cv::LUT(src, lut, expected);
  EXPECT_EQ(cv::norm(dst, expected, cv::NORM_INF), 0);
  EXPECT_EQ(cv::countNonZero(bigDst.colRange(0, 5)), 0);  // nothing outside its rows' output
}

}  // namespace
}  // namespace zaza
