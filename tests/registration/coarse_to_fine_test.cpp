#include "registration/coarse_to_fine.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/serial_opencv.h"
#include "support/synthetic_burst.h"

namespace zaza {
namespace {

class CoarseToFine : public zaza_test::SerialOpenCV {};

struct Result {
  cv::Mat H;
  std::vector<cv::Point2f> points;
  bool accepted = true;
  std::vector<cv::Mat> anchorPyramid, framePyramid;
  std::vector<std::string> lines;
};

Result estimate(const cv::Mat& anchor, const cv::Mat& frame, std::vector<cv::Point2f> points = {}, bool orb = false) {
  Result r;
  r.points = std::move(points);
  ZazaRegisterStates states;
  states.imageRegDesc = orb;
  _RefFrameCommonStatsToRegister stats;
  zaza_test::LogCapture log;
  r.H =
      computeHomography(states, stats, anchor, frame, r.anchorPyramid, r.framePyramid, r.points, r.accepted, cv::Mat());
  for (const auto& l : log.lines()) r.lines.push_back(l.message);
  return r;
}

TEST_F(CoarseToFine, SameFrameGivesTheIdentityWithManyInliers) {
  zaza_test::BurstSettings settings;
  settings.size = cv::Size(1920, 1080);
  settings.frames = 1;
  const zaza_test::SyntheticBurst b = zaza_test::renderBurst(settings);
  const Result r = estimate(b.frames[0].y, b.frames[0].y);
  ASSERT_EQ(r.H.type(), CV_64F);
  EXPECT_LT(zaza_test::meanGridDistance(r.H, cv::Mat::eye(3, 3, CV_64F), settings.size), 0.05);
  EXPECT_GT(r.points.size(), 500u);
  EXPECT_TRUE(r.accepted);
  // Full-size anchor coordinates.
  float maxX = 0;
  for (const auto& p : r.points) maxX = std::max(maxX, p.x);
  EXPECT_GT(maxX, 1800.f);
  ASSERT_EQ(r.anchorPyramid.size(), 4u);
  EXPECT_EQ(r.anchorPyramid[3].size(), cv::Size(120, 67));
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines.back().rfind("\n\t\tcomputeHomography: Total: ", 0), 0u);
}

// No corner anywhere: no pairs at any level, the identity, the caller's points and
// flag untouched.
TEST_F(CoarseToFine, FlatFramesGiveTheIdentityAndTouchNothing) {
  const cv::Mat flat(480, 640, CV_8UC1, cv::Scalar(77));
  const std::vector<cv::Point2f> mine = {{1.f, 2.f}, {3.f, 4.f}};
  for (bool orb : {false, true}) {
    const Result r = estimate(flat, flat, mine, orb);
    EXPECT_EQ(cv::norm(r.H, cv::Mat::eye(3, 3, CV_64F), cv::NORM_INF), 0.0);
    EXPECT_EQ(r.points, mine);
    EXPECT_TRUE(r.accepted);
  }
}

// Unrelated frames: pairs are tracked by chance, few agree on one model, and the frame
// is not accepted; the result is still a homography (the identity when the fit has
// 20 or fewer inliers).
TEST_F(CoarseToFine, UnrelatedFramesAreNotAccepted) {
  const cv::Mat a = zaza_test::bgrToNv21(zaza_test::renderScene(cv::Size(960, 540), 1)).y;
  const cv::Mat f = zaza_test::bgrToNv21(zaza_test::renderScene(cv::Size(960, 540), 2)).y;
  const Result r = estimate(a, f);
  EXPECT_FALSE(r.accepted);
  ASSERT_EQ(r.H.size(), cv::Size(3, 3));
  bool rejectLine = false;
  for (const auto& l : r.lines) {
    rejectLine |= l == "\t\tcomputeHomography: Too many outliers found.. Rejecting this frame for blending ";
  }
  EXPECT_TRUE(rejectLine);
}

}  // namespace
}  // namespace zaza
