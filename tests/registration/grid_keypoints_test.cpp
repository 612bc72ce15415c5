// The corner chosen per cell: the strongest FAST-9 corner of the whole cell, the first
// in raster order among equals, however many candidates the cell holds.
#include "registration/grid_keypoints.h"

#include <gtest/gtest.h>

#include <functional>
#include <opencv2/core.hpp>
#include <random>

#include "registration/fast9.h"

namespace zaza {
namespace {

struct Corner {
  bool found;
  int x, y;
};

Corner findIn(const cv::Mat& img, int x0, int y0, int w, int h, int t = 30) {
  std::vector<uint32_t> candidates(128), scores(64);
  Corner c{false, -1, -1};
  c.found =
      findCellCorner(img.ptr<uint8_t>(y0) + x0, img.step[0], w, h, t, 64, candidates.data(), scores.data(), c.x, c.y);
  return c;
}

// Every candidate pixel scored; the first of the highest score in raster order.
Corner bruteForceBest(const cv::Mat& img, int x0, int y0, int w, int h, int t = 30) {
  Corner best{false, -1, -1};
  int bestScore = -1;
  for (int y = 3; y < 3 + h; ++y) {
    for (int x = 3; x < 3 + w; ++x) {
      const uint8_t* p = img.ptr<uint8_t>(y0 + y) + x0 + x;
      if (!check_fast9_corner(p, t, static_cast<unsigned>(img.step[0]))) continue;
      const int s = fast9CornerScore(p, static_cast<unsigned>(img.step[0]));
      if (s > bestScore) {
        bestScore = s;
        best = {true, x, y};
      }
    }
  }
  return best;
}

// A dark field with isolated bright dots (each one a corner scoring value - 1).
cv::Mat dotField(int cols, int rows, int spacing, const std::function<int(int, int)>& value) {
  cv::Mat img(rows, cols, CV_8UC1, cv::Scalar(0));
  for (int y = 3; y < rows - 3; y += spacing) {
    for (int x = 3; x < cols - 3; x += spacing) img.at<uint8_t>(y, x) = static_cast<uint8_t>(value(x, y));
  }
  return img;
}

TEST(GridKeypoints, StrongestCornerOfACrowdedCellBeyondTheFirst64) {
  // 10 x 10 dots in a 50 x 50 cell, all at 100 except one late in raster order.
  cv::Mat img = dotField(56, 56, 5, [](int x, int y) { return (x == 43 && y == 48) ? 180 : 100; });
  const Corner c = findIn(img, 0, 0, 50, 50);
  ASSERT_TRUE(c.found);
  EXPECT_EQ(c.x, 43);
  EXPECT_EQ(c.y, 48);
}

TEST(GridKeypoints, TiesGoToTheFirstInRasterOrder) {
  // Two equal strongest dots; the one in the upper row wins although it lies right.
  cv::Mat img = dotField(56, 56, 5, [](int x, int y) {
    if (x == 48 && y == 13) return 200;
    if (x == 8 && y == 18) return 200;
    return 90;
  });
  Corner c = findIn(img, 0, 0, 50, 50);
  ASSERT_TRUE(c.found);
  EXPECT_EQ(c.x, 48);
  EXPECT_EQ(c.y, 13);
  // Same row: the left one.
  img.at<uint8_t>(13, 18) = 200;
  c = findIn(img, 0, 0, 50, 50);
  EXPECT_EQ(c.x, 18);
  EXPECT_EQ(c.y, 13);
}

TEST(GridKeypoints, CellWithoutCornerFindsNothing) {
  cv::Mat flat(40, 40, CV_8UC1, cv::Scalar(128));
  EXPECT_FALSE(findIn(flat, 0, 0, 30, 30).found);
  // Dots too faint for threshold 30 (score 29).
  cv::Mat faint = dotField(40, 40, 5, [](int, int) { return 30; });
  EXPECT_FALSE(findIn(faint, 0, 0, 30, 30).found);
  EXPECT_TRUE(findIn(faint, 0, 0, 30, 30, 28).found);
}

TEST(GridKeypoints, MatchesBruteForceOnRandomCells) {
  std::mt19937 rng(11);
  for (int n = 0; n < 300; ++n) {
    const int w = std::uniform_int_distribution<int>(1, 40)(rng);
    const int h = std::uniform_int_distribution<int>(1, 40)(rng);
    cv::Mat img(h + 6 + 5, w + 6 + 7, CV_8UC1);
    // Mix of noise and dot fields of random strength, so that crowded cells (and
    // rescans) and sparse ones both occur.
    if (n % 3 == 0) {
      cv::randu(img, 0, 256);
    } else {
      const int spacing = std::uniform_int_distribution<int>(4, 7)(rng);
      img = dotField(img.cols, img.rows, spacing,
                     [&](int, int) { return std::uniform_int_distribution<int>(20, 255)(rng); });
      if (n % 3 == 2) {
        cv::Mat noise(img.size(), CV_8UC1);
        cv::randu(noise, 0, 12);
        img += noise;
      }
    }
    const int x0 = std::uniform_int_distribution<int>(0, 7)(rng);
    const int y0 = std::uniform_int_distribution<int>(0, 5)(rng);
    const Corner got = findIn(img, x0, y0, w, h);
    const Corner want = bruteForceBest(img, x0, y0, w, h);
    ASSERT_EQ(got.found, want.found) << "cell " << n;
    if (want.found) {
      ASSERT_EQ(got.x, want.x) << "cell " << n;
      ASSERT_EQ(got.y, want.y) << "cell " << n;
    }
  }
}

}  // namespace
}  // namespace zaza
