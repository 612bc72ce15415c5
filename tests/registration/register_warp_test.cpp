#include "registration/register_warp.h"

#include <gtest/gtest.h>

#include "registration/register_driver.h"
#include "support/log_capture.h"

namespace zaza {
namespace {

cv::Mat texture(cv::Size size, int type, uint64_t seed) {
  cv::Mat m(size, type);
  cv::RNG rng(seed);
  rng.fill(m, cv::RNG::UNIFORM, 0, 256);
  return m;
}

TEST(RegisterWarp, WarpsBothPlanesAndLogsItsTimes) {
  const cv::Mat srcY = texture(cv::Size(64, 32), CV_8UC1, 1);
  const cv::Mat srcVU = texture(cv::Size(32, 16), CV_8UC2, 2);
  const cv::Mat shift = (cv::Mat_<float>(3, 3) << 1, 0, 2, 0, 1, 4, 0, 0, 1);
  cv::Mat outY(32, 64, CV_8UC1, cv::Scalar(7)), outVU(16, 32, CV_8UC2, cv::Scalar(7, 7));
  zaza_test::LogCapture log;
  warpFrameNV21(srcY, srcVU, shift, outY, outVU);
  // Whole-pixel shift: luma copied from (x + 2, y + 4), chroma from (x + 1, y + 2).
  EXPECT_EQ(outY.at<uint8_t>(3, 5), srcY.at<uint8_t>(7, 7));
  EXPECT_EQ(outVU.at<cv::Vec2b>(3, 5), srcVU.at<cv::Vec2b>(5, 6));
  EXPECT_EQ(outY.at<uint8_t>(31, 0), 0);  // source row 35 is outside
  EXPECT_EQ(outVU.at<cv::Vec2b>(15, 0), cv::Vec2b(128, 128));
  ASSERT_EQ(log.lines().size(), 3u);
  EXPECT_EQ(log.lines()[0].tag, "zq");
  EXPECT_EQ(log.find("lynWarpPerspectiveNV21: warp").size(), 1u);
}

// The driver warps into planes that are the source planes, or overlap them, from a
// copy of the source: the result is the same as into planes of their own.
TEST(RegisterWarp, DestinationOverlappingTheSourceGivesTheSameFrame) {
  const cv::Size size(96, 64);
  const cv::Mat anchorY = texture(size, CV_8UC1, 3);
  const cv::Mat frameY = texture(size, CV_8UC1, 4);
  const cv::Mat frameVU = texture(cv::Size(48, 32), CV_8UC2, 5);

  std::atomic<uint8_t> abort{0};
  float confidence = 1.0f;
  uint32_t divisor = 7;
  std::mutex mutex;
  const InstanceView instance{&abort, &confidence, &divisor, &mutex};
  RegisterStages stages;
  stages.estimate = [](const cv::Mat&, const cv::Mat&, std::vector<cv::Point2f>&, bool&) {
    return cv::Mat((cv::Mat_<double>(3, 3) << 1.01, 0.01, 3.6, -0.01, 0.99, -2.2, 0, 0, 1));
  };
  stages.warp = warpFrameNV21;
  zaza_test::LogCapture quiet;

  cv::Mat refY(size, CV_8UC1), refVU(32, 48, CV_8UC2);
  cv::Rect refRoi;
  registerFrame(instance, stages, anchorY, frameY, frameVU, refY, refVU, refRoi);

  // In place.
  cv::Mat y = frameY.clone(), vu = frameVU.clone();
  cv::Rect roi;
  registerFrame(instance, stages, anchorY, y, vu, y, vu, roi);
  EXPECT_EQ(cv::countNonZero(y != refY), 0);
  EXPECT_EQ(cv::countNonZero(vu.reshape(1) != refVU.reshape(1)), 0);
  EXPECT_EQ(roi, refRoi);

  // Destination luma five rows below the source in one buffer.
  cv::Mat buffer(size.height + 5, size.width, CV_8UC1);
  cv::Mat src = buffer.rowRange(0, size.height);
  frameY.copyTo(src);
  cv::Mat dst = buffer.rowRange(5, size.height + 5);
  cv::Mat dstVU(32, 48, CV_8UC2);
  registerFrame(instance, stages, anchorY, src, frameVU, dst, dstVU, roi);
  EXPECT_EQ(cv::countNonZero(dst != refY), 0);
}

}  // namespace
}  // namespace zaza
