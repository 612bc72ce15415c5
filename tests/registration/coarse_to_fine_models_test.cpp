#include "registration/coarse_to_fine_models.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/homographies.h"

namespace zaza {
namespace {

TEST(CoarseToFineModels, ScaleFactorFollowsTheShorterSide) {
  struct Case {
    int rows, cols, s;
  };
  const Case cases[] = {{300, 4000, 1},  {301, 4000, 2},  {1199, 1199, 2}, {1200, 1600, 4},
                        {1080, 1920, 2}, {3000, 4000, 4}, {8, 8, 1},       {4000, 300, 1}};
  for (const Case& c : cases) EXPECT_EQ(registrationScale(c.rows, c.cols), c.s) << c.rows << "x" << c.cols;
}

TEST(CoarseToFineModels, GridTable) {
  struct Case {
    int cols, rows, cs, nX, nY, lastW, lastH;
  };
  const Case cases[] = {
      {120, 67, 10, 12, 7, 4, 1},
      {960, 540, 16, 60, 34, 10, 6},
      {1000, 750, 19, 53, 40, 6, 3},
      {16, 16, 10, 1, 1, 10, 10},
  };
  for (const Case& c : cases) {
    const CellGrid g = cellGridOf(c.rows, c.cols);
    EXPECT_EQ(g.cellSize, c.cs) << c.cols << "x" << c.rows;
    EXPECT_EQ(g.nX, c.nX) << c.cols << "x" << c.rows;
    EXPECT_EQ(g.nY, c.nY) << c.cols << "x" << c.rows;
    EXPECT_EQ(g.lastWidth, c.lastW) << c.cols << "x" << c.rows;
    EXPECT_EQ(g.lastHeight, c.lastH) << c.cols << "x" << c.rows;
  }
  for (int side : {0, 1, 5, 6}) {
    EXPECT_EQ(cellGridOf(side, 500).count(), 0) << side;
    EXPECT_EQ(cellGridOf(500, side).count(), 0) << side;
  }
  EXPECT_EQ(cellGridOf(7, 7).count(), 1);
}

std::vector<cv::Point2f> along(const std::vector<float>& dx) {
  std::vector<cv::Point2f> q;
  for (float d : dx) q.emplace_back(100.f + d, 50.f);
  return q;
}

TEST(CoarseToFineModels, MedianTranslation) {
  struct Case {
    std::vector<float> dx;
    double medX;
  };
  const Case cases[] = {
      {{-2.7f, -1.2f, 0.4f}, -2.0},
      {{1.5f, 3.5f}, 1.0},
      {{7.9f}, 7.0},
      {{5.f, 5.f, 5.f, -30.f, 40.f}, 5.0},
  };
  for (const Case& c : cases) {
    const std::vector<cv::Point2f> P(c.dx.size(), cv::Point2f(100.f, 50.f));
    cv::Mat H = cv::Mat::eye(3, 3, CV_64F);
    H.at<double>(0, 1) = 0.5;  // replaced, not composed
    ASSERT_TRUE(medianTranslation(P, along(c.dx), H));
    const cv::Mat expected = zaza_test::translation(c.medX, 0);
    EXPECT_EQ(cv::norm(H, expected, cv::NORM_INF), 0.0) << H;
  }
  cv::Mat H = cv::Mat::eye(3, 3, CV_64F) * 2;
  EXPECT_FALSE(medianTranslation({}, {}, H));
  EXPECT_EQ(H.at<double>(0, 0), 2.0);
}

// A displacement whose difference to the minimum rounds up to the bin count in
// single precision must be counted in the last bin, not one past it.
TEST(CoarseToFineModels, MedianBinStaysInsideTheHistogram) {
  // lo = trunc(-16777215) ... the float difference 0.99999994f - (-16777215.f) rounds
  // to 16777216, one past hi - lo.
  const std::vector<cv::Point2f> P = {{0.f, 0.f}, {0.f, 0.f}};
  const std::vector<cv::Point2f> Q = {{-16777215.f, 0.f}, {0.99999994f, 0.f}};
  cv::Mat H;
  ASSERT_TRUE(medianTranslation(P, Q, H));
  EXPECT_EQ(H.at<double>(0, 2), -16777215.0);
}

TEST(CoarseToFineModels, RigidModelFromPairs) {
  const double a = 0.3 * CV_PI / 180.0;
  std::vector<cv::Point2f> P, Q;
  for (int i = 0; i < 50; ++i) {
    const cv::Point2f p(static_cast<float>(10 + (i * 37) % 200), static_cast<float>(5 + (i * 53) % 120));
    P.push_back(p);
    Q.emplace_back(static_cast<float>(std::cos(a) * p.x - std::sin(a) * p.y + 3.0),
                   static_cast<float>(std::sin(a) * p.x + std::cos(a) * p.y - 2.0));
  }
  cv::Mat H;
  ASSERT_TRUE(rigidModel(P, Q, H));
  ASSERT_EQ(H.type(), CV_64F);
  EXPECT_NEAR(H.at<double>(0, 2), 3.0, 1e-3);
  EXPECT_NEAR(H.at<double>(1, 0), std::sin(a), 1e-5);
  EXPECT_EQ(H.at<double>(2, 0), 0.0);
  EXPECT_EQ(H.at<double>(2, 2), 1.0);

  cv::Mat unchanged = cv::Mat::eye(3, 3, CV_64F);
  EXPECT_FALSE(rigidModel({P[0], P[1]}, {Q[0], Q[1]}, unchanged));
  EXPECT_EQ(cv::norm(unchanged, cv::Mat::eye(3, 3, CV_64F), cv::NORM_INF), 0.0);
}

TEST(CoarseToFineModels, RejectTestInSinglePrecision) {
  struct Case {
    size_t pairs, inliers;
    bool rejected;
  };
  const Case cases[] = {{100, 30, true}, {100, 31, false}, {50, 15, true}, {50, 16, false},
                        {70, 21, false}, {20, 0, true},    {0, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(tooManyOutliers(c.pairs, c.inliers), c.rejected) << c.pairs << "/" << c.inliers;
}

}  // namespace
}  // namespace zaza
