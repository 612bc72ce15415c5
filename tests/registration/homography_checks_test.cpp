/*
 * Checks when a homography is accepted, judged by how far it moves the image corners, and how it
 * changes when its images are scaled. The acceptance tests compare the verdict and also the
 * captured log, so the wording, tag and priority of that log line are fixed here too.
 */
#include "registration/homography_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/homographies.h"
#include "support/log_capture.h"

namespace zaza {
namespace {

using zaza_test::translation;

// Takes the text between "= " and the line break of the last matching message, or an empty string
// when nothing matched.
std::string percentLogged(const zaza_test::LogCapture& log) {
  const auto lines = log.find("Maximum distance points moved");
  if (lines.empty()) return "";
  const std::string& m = lines.back().message;
  const size_t eq = m.find("= ");
  return m.substr(eq + 2, m.find('\n', eq) - eq - 2);
}

// The limit is exclusive, and the divisor is the larger side even for vertical motion: 399 / 4000
// gives 9.98, while 400 / 4000 gives 10.00 and fails.
TEST(IsHomographyGood, TenPercentOfTheLargerSideIsTheLimit) {
  const cv::Size size(4000, 3000);
  struct Case {
    cv::Mat H;
    bool good;
    const char* logged;
  };
  cv::Mat scale = cv::Mat::eye(3, 3, CV_64F);
  scale.at<double>(0, 0) = scale.at<double>(1, 1) = 1.1;
  const Case cases[] = {
      {cv::Mat::eye(3, 3, CV_64F), true, "0.00"},
      {translation(399, 0), true, "9.98"},
      {translation(400, 0), false, "10.00"},
      {translation(0, -399), true, "9.98"},
      {scale, false, "12.50"},  // corner (4000, 3000) moves by 500
  };
  for (const Case& c : cases) {
    // A fresh capture per case, so the count of one line below covers this call alone.
    zaza_test::LogCapture log;
    EXPECT_EQ(isHomographyGood(c.H, size), c.good) << c.H;
    EXPECT_EQ(percentLogged(log), c.logged) << c.H;
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].tag, "zq");
    EXPECT_EQ(log.lines()[0].priority, 6);
  }
}

TEST(IsHomographyGood, EmptyAndZeroMatricesAreRejected) {
  zaza_test::LogCapture log;
  EXPECT_FALSE(isHomographyGood(cv::Mat(), cv::Size(100, 100)));
  // An empty matrix is refused before anything is logged.
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(isHomographyGood(cv::Mat::zeros(3, 3, CV_64F), cv::Size(100, 100)));
}

// A NaN or infinite entry used to slip through: NaN distances were skipped, and a NaN
// in the perspective row maps every corner to the origin.
TEST(IsHomographyGood, AnyNonFiniteEntryIsRejected) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (int i = 0; i < 9; ++i) {
    for (double bad : {nan, inf, -inf}) {
      cv::Mat H = cv::Mat::eye(3, 3, CV_64F);
      // Row-major walk: i = 5 is row 1, column 2.
      H.at<double>(i / 3, i % 3) = bad;
      zaza_test::LogCapture log;
      EXPECT_FALSE(isHomographyGood(H, cv::Size(640, 480))) << "entry " << i << " = " << bad;
    }
  }
}

TEST(ScaleHomography, ReExpressesForScaledImages) {
  const cv::Mat H = (cv::Mat_<double>(3, 3) << 1, 0, 5, 0, 1, 7, 0.001, 0.002, 1);
  const cv::Mat S = scaleHomography(H, 2.0);
  const cv::Mat expected = (cv::Mat_<double>(3, 3) << 1, 0, 10, 0, 1, 14, 0.001 / 2, 0.001, 1);
  // Exact comparison works because scaling by 2 doesn't round.
  EXPECT_EQ(cv::norm(S, expected, cv::NORM_INF), 0.0);
  EXPECT_EQ(H.at<double>(0, 2), 5.0);  // input unchanged
  EXPECT_NE(S.data, H.data);

  const cv::Mat same = scaleHomography(H, 1.0);
  EXPECT_EQ(cv::norm(same, H, cv::NORM_INF), 0.0);
  // Even a factor of 1 must return separate storage.
  EXPECT_NE(same.data, H.data);

  // Equals S * H * S^-1.
  const cv::Mat D = cv::Mat::diag((cv::Mat_<double>(3, 1) << 4, 4, 1));
  EXPECT_LT(cv::norm(scaleHomography(H, 4.0), D * H * D.inv(), cv::NORM_INF), 1e-15);

  EXPECT_TRUE(scaleHomography(cv::Mat(), 2.0).empty());
}

}  // namespace
}  // namespace zaza
