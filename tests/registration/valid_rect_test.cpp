#include "registration/valid_rect.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/homographies.h"

namespace zaza {
namespace {

using zaza_test::translation;

TEST(ValidRect, IdentityLosesTheLastColumnAndRow) {
  EXPECT_EQ(validRectOfWarp(cv::Mat::eye(3, 3, CV_64F), cv::Size(640, 480)), cv::Rect(0, 0, 639, 479));
}

TEST(ValidRect, TranslationIsCutToTheFrame) {
  const cv::Mat H = translation(3.6, -2.2);
  EXPECT_EQ(validRectOfWarp(H, cv::Size(100, 100)), cv::Rect(0, 2, 95, 98));
}

TEST(ValidRect, RotationKeepsTheInscribedPart) {
  const cv::Mat H = (cv::Mat_<double>(3, 3) << 0.99, -0.02, 1.0, 0.02, 0.99, 0.5, 0, 0, 1);
  const cv::Rect r = validRectOfWarp(H, cv::Size(1920, 1080));
  EXPECT_GT(r.x, 15);  // the rotated left edge leans in by about 0.02 * 1079 px
  EXPECT_LE(r.x + r.width, 1920);
  EXPECT_LE(r.y + r.height, 1080);
  EXPECT_GT(r.area(), 1800 * 1000);
}

TEST(ValidRect, SingularNonFiniteAndFarAwayModels) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const cv::Size size(200, 100);
  const cv::Rect whole(0, 0, 200, 100);
  // Singular: whole frame.
  EXPECT_EQ(validRectOfWarp(cv::Mat::zeros(3, 3, CV_64F), size), whole);
  // NaN entries: the corners are not finite, whole frame.
  cv::Mat Hn = cv::Mat::eye(3, 3, CV_64F);
  Hn.at<double>(0, 2) = nan;
  EXPECT_EQ(validRectOfWarp(Hn, size), whole);
  // A nearly singular model throws the corners beyond the 32-bit range: saturated,
  // then intersected with the frame.
  const cv::Mat Hs = (cv::Mat_<double>(3, 3) << 1e-12, 0, 0, 0, 1e-12, 0, 0, 0, 1);
  const cv::Rect rs = validRectOfWarp(Hs, size);
  EXPECT_TRUE(rs == whole || rs == cv::Rect(0, 0, 0, 0)) << rs;
  // Far away: the frame does not meet the warped area.
  const cv::Mat Hf = translation(1e6, 0);
  EXPECT_EQ(validRectOfWarp(Hf, size), cv::Rect(0, 0, 0, 0));
  const cv::Mat Hb = translation(3e10, -3e10);
  EXPECT_EQ(validRectOfWarp(Hb, size), cv::Rect(0, 0, 0, 0));
}

}  // namespace
}  // namespace zaza
