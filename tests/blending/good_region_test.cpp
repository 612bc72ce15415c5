#include "blending/good_region.h"

#include <gtest/gtest.h>

#include <climits>

namespace zaza {
namespace {

struct Case {
  cv::Size frame;
  std::vector<cv::Rect> registered;  // the rectangles after the anchor's whole frame
  cv::Rect expected;
};

GoodRegion regionOf(const Case& c) {
  std::vector<cv::Rect> rects{cv::Rect(cv::Point(0, 0), c.frame)};
  rects.insert(rects.end(), c.registered.begin(), c.registered.end());
  return computeGoodRegion(c.frame.width, c.frame.height, rects);
}

TEST(GoodRegion, IntersectionShrunkToTheAspectRatioAndEven) {
  const cv::Size k4000(4000, 3000);
  const Case cases[] = {
      // Too tall: the height shrinks, centred, then both odd starts move in.
      {k4000, {{13, 7, 3980, 2990}}, {14, 10, 3978, 2984}},
      {k4000, {{40, 0, 3960, 3000}}, {40, 16, 3960, 2968}},
      // Too wide: the width shrinks.
      {k4000, {{0, 31, 4000, 2969}}, {20, 32, 3958, 2968}},
      {{1920, 1080}, {{5, 3, 1900, 1070}, {11, 0, 1909, 1077}}, {12, 6, 1892, 1064}},
      // A single odd frame loses its last column and row.
      {{4001, 3001}, {}, {0, 0, 4000, 3000}},
      // Just large enough: 158 x 118 shrinks to 157, then to even 156.
      {k4000, {{1000, 1000, 158, 118}}, {1000, 1000, 156, 118}},
      // x + width - 1 would overflow 32 bits.
      {k4000, {{10, 10, INT_MAX, INT_MAX}}, {12, 10, 3986, 2990}},
      // 158 / 1.3333334 is 118.499997, which single precision rounds to 118.5: H' is
      // 119, where a quotient kept in double would give 118 and move the top down.
      {k4000, {{0, 0, 158, 120}}, {0, 0, 158, 118}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.expected);
    const GoodRegion g = regionOf(c);
    EXPECT_EQ(g.roi, c.expected);
    EXPECT_TRUE(g.usable);
  }
}

// Empty intersections, slivers and regions that the aspect or even step brings
// below 118: not usable for a burst.
TEST(GoodRegion, TooSmallForTheMultiFrameStages) {
  const cv::Rect rects[] = {
      {4001, 0, 10, 10},                                // beyond the frame
      {13, 7, 0, 0},                                    // empty
      {0, 1500, 4000, 1},                               // a one-row sliver
      {100, 100, -50, 200},                             // negative width
      {3882, 0, 118, 3000},                             // the aspect step leaves 88 rows
      {1000, 1000, 158, 117}, {INT_MIN, 0, -10, 3000},  // x + width - 1 would wrap around to a large value in 32 bits
  };
  for (const cv::Rect& r : rects) {
    SCOPED_TRACE(testing::Message() << r);
    const GoodRegion g = regionOf({{4000, 3000}, {r}, {}});
    EXPECT_FALSE(g.usable);
    EXPECT_GE(g.roi.width, 0);
    EXPECT_GE(g.roi.height, 0);
  }
}

}  // namespace
}  // namespace zaza
