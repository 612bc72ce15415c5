#include "registration/localize_homography.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/serial_opencv.h"
#include "support/synthetic_burst.h"

namespace zaza {
namespace {

class LocalizeHomography : public zaza_test::SerialOpenCV {};

std::vector<cv::Point2f> gridPoints(cv::Size size, int step, int margin) {
  std::vector<cv::Point2f> pts;
  for (int y = margin; y < size.height - margin; y += step) {
    for (int x = margin; x < size.width - margin; x += step) pts.emplace_back(x + 0.3f, y + 0.6f);
  }
  return pts;
}

// A coarse estimate off by a fraction of a pixel is pulled to the true motion by the
// re-tracked corners, in both tracking modes.
TEST_F(LocalizeHomography, RefinesACoarseEstimate) {
  zaza_test::BurstSettings settings;
  settings.size = cv::Size(960, 540);
  const cv::Mat truth = (cv::Mat_<double>(3, 3) << 1, 0.002, 6.3, -0.002, 1, -3.7, 0, 0, 1);
  const zaza_test::SyntheticBurst b = zaza_test::renderBurst(settings, {cv::Mat::eye(3, 3, CV_64F), truth});
  cv::Mat coarse = truth.clone();
  coarse.at<double>(0, 2) += 0.8;
  coarse.at<double>(1, 2) -= 0.6;
  const std::vector<cv::Point2f> inliers = gridPoints(settings.size, 17, 8);
  for (bool warped : {false, true}) {
    SCOPED_TRACE(warped);
    int pairs = -1;
    zaza_test::LogCapture log;
    const cv::Mat H2 = localizeHomography(warped, b.frames[0].y, b.frames[1].y, inliers, coarse, pairs);
    ASSERT_EQ(H2.type(), CV_64F);
    EXPECT_GT(pairs, static_cast<int>(inliers.size()) / 2);
    EXPECT_LT(zaza_test::meanGridDistance(H2, truth, settings.size), 0.3);
    EXPECT_EQ(H2.at<double>(2, 2), 1.0);
    EXPECT_EQ(log.find("localizeHomography: Total").size(), 1u);
    EXPECT_EQ(log.find("lynLocalHarrisMaxu8").size(), 1u);
  }
}

// Points whose 11 x 11 window leaves the anchor take no part: with nothing left the
// result is the zero matrix (which no check accepts) and no timing line is logged.
TEST_F(LocalizeHomography, NoTrackedPairGivesTheZeroMatrix) {
  const cv::Mat a(100, 100, CV_8UC1, cv::Scalar(50));
  const std::vector<cv::Point2f> border = {{4.f, 50.f}, {50.f, 4.9f}, {94.5f, 50.f}, {50.f, 95.f}, {-3.f, -3.f}};
  int pairs = -1;
  zaza_test::LogCapture log;
  const cv::Mat H2 = localizeHomography(false, a, a, border, cv::Mat::eye(3, 3, CV_64F), pairs);
  EXPECT_EQ(pairs, 0);
  EXPECT_EQ(cv::norm(H2, cv::Mat::zeros(3, 3, CV_64F), cv::NORM_INF), 0.0);
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace zaza
