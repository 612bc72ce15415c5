#include "registration/local_harris.h"

#include <gtest/gtest.h>

namespace zaza {
namespace {

// Level 100, with a square of 160 whose upper-left corner is pixel (cx, cy).
cv::Mat cornerImage(int cx, int cy, int contrast = 60) {
  cv::Mat I(40, 40, CV_8UC1, cv::Scalar(100));
  I(cv::Rect(cx, cy, 40 - cx, 40 - cy)).setTo(100 + contrast);
  return I;
}

TEST(LocalHarris, MovesToTheCornerOnePixelRightAndDown) {
  const cv::Mat I = cornerImage(20, 18);
  cv::Point2f q;
  for (const cv::Point2f p : {cv::Point2f(20.7f, 18.2f), cv::Point2f(19.f, 17.f), cv::Point2f(21.f, 20.f)}) {
    ASSERT_TRUE(localHarrisMax(I, p, q)) << p;
    // The strongest response is at the corner pixel (20, 18); the result lies one
    // pixel right of and below it.
    EXPECT_EQ(q, cv::Point2f(21.f, 19.f)) << p;
  }
}

TEST(LocalHarris, FlatAreaTakesTheFirstPosition) {
  const cv::Mat I(30, 30, CV_8UC1, cv::Scalar(90));
  cv::Point2f q;
  ASSERT_TRUE(localHarrisMax(I, cv::Point2f(12.9f, 15.f), q));
  EXPECT_EQ(q, cv::Point2f(11.f, 14.f));  // every response is 0: row 0, column 0 wins
}

TEST(LocalHarris, StraightEdgeIsRefused) {
  cv::Mat I(30, 30, CV_8UC1, cv::Scalar(100));
  I.colRange(15, 30).setTo(150);
  cv::Point2f q(-1.f, -1.f);
  EXPECT_FALSE(localHarrisMax(I, cv::Point2f(15.f, 15.f), q));
  EXPECT_EQ(q, cv::Point2f(-1.f, -1.f));
}

TEST(LocalHarris, WindowMustLieInsideTheImage) {
  const cv::Mat I(30, 40, CV_8UC1, cv::Scalar(90));
  struct Case {
    cv::Point2f p;
    bool inside;
  };
  const Case cases[] = {
      {{5.f, 5.f}, true},    {{4.99f, 10.f}, false}, {{10.f, 4.f}, false},    {{34.f, 10.f}, true},
      {{35.f, 10.f}, false}, {{10.f, 24.f}, true},   {{10.f, 25.f}, false},   {{-3.f, 10.f}, false},
      {{NAN, 10.f}, false},  {{1e20f, 10.f}, false}, {{10.f, -1e20f}, false},
  };
  for (const Case& c : cases) {
    cv::Point2f q;
    EXPECT_EQ(localHarrisMax(I, c.p, q), c.inside) << c.p;
  }
  const std::vector<cv::Point2f> pts = {{4.f, 10.f}, {10.f, 10.f}, {35.f, 10.f}, {20.f, 20.f}};
  EXPECT_EQ(lynLocalHarrisMaxu8(I, pts), (std::vector<cv::Point2f>{{9.f, 9.f}, {19.f, 19.f}}));
}

}  // namespace
}  // namespace zaza
