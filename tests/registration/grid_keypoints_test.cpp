// The corner chosen per cell: the strongest FAST-9 corner of the whole cell, the first
// in raster order among equals, however many candidates the cell holds.
#include "registration/grid_keypoints.h"

#include <gtest/gtest.h>

#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

#include "engine/operation_pipeline.h"
#include "registration/fast9.h"
#include "registration/level_keypoint_chain.h"
#include "support/serial_opencv.h"
#include "support/texture.h"

namespace zaza {
namespace {

using GridKeypoints = zaza_test::SerialOpenCV;

struct Corner {
  bool found;
  int x, y;
};

Corner findIn(const cv::Mat& img, int x0, int y0, int w, int h, int t = 30) {
  Corner c{false, -1, -1};
  c.found = findCellCorner(img.ptr<uint8_t>(y0) + x0, img.step[0], w, h, img.cols - x0 - 6, t, c.x, c.y);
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

TEST_F(GridKeypoints, StrongestCornerOfACrowdedCellBeyondTheFirst64) {
  // 10 x 10 dots in a 50 x 50 cell, all at 100 except one late in raster order.
  cv::Mat img = dotField(56, 56, 5, [](int x, int y) { return (x == 43 && y == 48) ? 180 : 100; });
  const Corner c = findIn(img, 0, 0, 50, 50);
  ASSERT_TRUE(c.found);
  EXPECT_EQ(c.x, 43);
  EXPECT_EQ(c.y, 48);
}

TEST_F(GridKeypoints, TiesGoToTheFirstInRasterOrder) {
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

TEST_F(GridKeypoints, CellWithoutCornerFindsNothing) {
  cv::Mat flat(40, 40, CV_8UC1, cv::Scalar(128));
  EXPECT_FALSE(findIn(flat, 0, 0, 30, 30).found);
  // Dots too faint for threshold 30 (score 29).
  cv::Mat faint = dotField(40, 40, 5, [](int, int) { return 30; });
  EXPECT_FALSE(findIn(faint, 0, 0, 30, 30).found);
  EXPECT_TRUE(findIn(faint, 0, 0, 30, 30, 28).found);
}

TEST_F(GridKeypoints, MatchesBruteForceOnRandomCells) {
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

// The grid of a level as the coarse-to-fine estimation lays it: about 2000 cells of at
// least 10 pixels over the candidate area (cols - 6) x (rows - 6).
struct Grid {
  int cs, nX, nY, lastW, lastH;
};
Grid gridFor(const cv::Mat& level) {
  int cs = static_cast<int>(std::sqrt(level.rows * level.cols / 2000.0) + 0.5);
  if (cs <= 10) cs = 10;
  Grid g{cs, 0, 0, cs, cs};
  const int wg = level.cols - 6, hg = level.rows - 6;
  g.nX = wg / cs;
  g.nY = hg / cs;
  if (wg - g.nX * cs >= 1) g.lastW = wg - g.nX++ * cs;
  if (hg - g.nY * cs >= 1) g.lastH = hg - g.nY++ * cs;
  return g;
}

cv::Mat texture(int rows, int cols, uint64_t seed) { return zaza_test::texture(rows, cols, seed, 1.5); }

const cv::Point2f kSentinel(-5.0f, -6.0f);

// One level's run as the coarse-to-fine estimation makes it: equalisation of A as the
// producer of the keypoint operation.
struct LevelRun {
  std::vector<cv::Point2f> ptsA, ptsB;
  std::vector<unsigned char> found;
  cv::Mat eqA;
};

LevelRun runLevel(const cv::Mat& A, const cv::Mat& B, const cv::Mat& H, bool warped, const cv::Mat& mask,
                  bool sequential) {
  const Grid g = gridFor(A);
  const size_t n = static_cast<size_t>(g.nX) * g.nY;
  LevelRun out{std::vector<cv::Point2f>(n, kSentinel), std::vector<cv::Point2f>(n, kSentinel),
               std::vector<unsigned char>(n, 0), cv::Mat(A.size(), CV_8UC1)};
  cv::Mat lut(1, 256, CV_8UC1);
  for (int i = 0; i < 256; ++i) lut.at<uint8_t>(i) = static_cast<uint8_t>(255 - i);  // any table will do
  OperationPipeline p;
  appendLevelKeypointChain(p, A, B, lut, out.eqA, CellGrid{g.cs, g.nX, g.nY, g.lastW, g.lastH}, H, mask, warped,
                           CellKeypoints{out.ptsA.data(), out.ptsB.data(), out.found.data()});
  if (sequential) {
    p.runSequential();
  } else {
    p.run();
  }
  return out;
}

TEST_F(GridKeypoints, GridOfTheLevel) {
  // The operation has one row per row of cells, scheduled behind the equalisation.
  const cv::Mat A = texture(750, 1000, 1);
  const Grid g = gridFor(A);
  EXPECT_EQ(g.cs, 19);
  EXPECT_EQ(g.nX, 53);
  EXPECT_EQ(g.nY, 40);
  EXPECT_EQ(g.lastW, 6);
  EXPECT_EQ(g.lastH, 3);
  std::vector<cv::Point2f> a(53 * 40), b(53 * 40);
  std::vector<unsigned char> f(53 * 40);
  RowOpGenKptsPerRow op(A, A, A, a.data(), b.data(), f.data(), cv::Mat::eye(3, 3, CV_64F), g.cs, g.nX, g.nY, g.lastW,
                        g.lastH, cv::Mat(), false);
  EXPECT_EQ(op._numRows, 40u);
  EXPECT_EQ(op._rowWindow, 8u);
  EXPECT_EQ(op._rowLag, 2);
  EXPECT_EQ(op._maskScaleX, 0.0f);
}

TEST_F(GridKeypoints, EachCellTracksItsStrongestCorner) {
  const cv::Mat A = texture(230, 310, 2);
  const Grid g = gridFor(A);
  for (bool warped : {false, true}) {
    const LevelRun run = runLevel(A, A, cv::Mat::eye(3, 3, CV_64F), warped, cv::Mat(), false);
    int corners = 0;
    for (int cy = 0; cy < g.nY; ++cy) {
      for (int cx = 0; cx < g.nX; ++cx) {
        const int i = cy * g.nX + cx;
        const int w = cx == g.nX - 1 ? g.lastW : g.cs, h = cy == g.nY - 1 ? g.lastH : g.cs;
        const Corner want = bruteForceBest(run.eqA, cx * g.cs, cy * g.cs, w, h);
        if (!want.found) {
          EXPECT_EQ(run.found[i], 0) << i;
          EXPECT_EQ(run.ptsA[i], kSentinel) << i;
          continue;
        }
        ++corners;
        const cv::Point2f corner(cx * g.cs + want.x, cy * g.cs + want.y);
        if (corner.x < 4 || corner.y < 4) {  // its patch would leave A: not tracked
          EXPECT_EQ(run.found[i], 0) << i;
          EXPECT_EQ(run.ptsA[i], kSentinel) << i;
          continue;
        }
        // Identical images: every other corner is found where it is.
        ASSERT_EQ(run.found[i], 1) << i;
        EXPECT_EQ(run.ptsA[i], corner) << i;
        const bool clipped = corner.x < 9 || corner.y < 9 || corner.x > A.cols - 9 || corner.y > A.rows - 9;
        if (warped && !clipped) {
          EXPECT_EQ(run.ptsB[i], run.ptsA[i]) << i;
        } else {
          EXPECT_LE(cv::norm(run.ptsB[i] - run.ptsA[i]), clipped ? 1.5 : 0.75) << i;
        }
      }
    }
    EXPECT_GT(corners, g.nX * g.nY / 2);
  }
}

TEST_F(GridKeypoints, MaskDropsCorners) {
  const cv::Mat A = texture(230, 310, 3);
  // A mask at a third of the size, closed over its left half.
  cv::Mat mask(77, 104, CV_8UC1, cv::Scalar(255));
  mask.colRange(0, 52).setTo(0);
  const LevelRun all = runLevel(A, A, cv::Mat::eye(3, 3, CV_64F), false, cv::Mat(), false);
  const LevelRun masked = runLevel(A, A, cv::Mat::eye(3, 3, CV_64F), false, mask, false);
  int dropped = 0, kept = 0;
  for (size_t i = 0; i < all.found.size(); ++i) {
    if (!all.found[i]) continue;
    const int mx = static_cast<int>(all.ptsA[i].x * (104.0f / 310.0f));
    if (mx < 52) {
      EXPECT_EQ(masked.found[i], 0) << i;
      EXPECT_EQ(masked.ptsA[i], kSentinel) << i;
      ++dropped;
    } else {
      EXPECT_EQ(masked.found[i], 1) << i;
      EXPECT_EQ(masked.ptsA[i], all.ptsA[i]) << i;
      ++kept;
    }
  }
  EXPECT_GT(dropped, 50);
  EXPECT_GT(kept, 50);
}

TEST_F(GridKeypoints, PredictedThroughTheHomography) {
  // The frame moved by (7, -6), beyond the +-5 search range: found only when the
  // homography predicts it.
  const cv::Mat A = texture(230, 310, 4);
  cv::Mat B;
  const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 7, 0, 1, -6);
  cv::warpAffine(A, B, shift, A.size(), cv::INTER_NEAREST, cv::BORDER_REFLECT);
  const cv::Mat H = (cv::Mat_<double>(3, 3) << 1, 0, 7, 0, 1, -6, 0, 0, 1);
  for (bool warped : {false, true}) {
    const LevelRun run = runLevel(A, B, H, warped, cv::Mat(), false);
    int good = 0, tracked = 0;
    for (size_t i = 0; i < run.found.size(); ++i) {
      if (!run.found[i]) continue;
      ++tracked;
      const cv::Point2f d = run.ptsB[i] - run.ptsA[i];
      good += std::abs(d.x - 7) <= 0.5f && std::abs(d.y + 6) <= 0.5f;
    }
    EXPECT_GT(tracked, 150) << warped;
    EXPECT_GE(good, tracked * 95 / 100) << warped;
  }
}

TEST_F(GridKeypoints, PooledRunEqualsSequentialRun) {
  const cv::Mat A = texture(400, 520, 5);
  cv::Mat B;
  const cv::Mat H = (cv::Mat_<double>(3, 3) << 1.01, 0.004, 2.5, -0.003, 0.995, -1.5, 1e-5, -2e-5, 1);
  cv::warpPerspective(A, B, H, A.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
  cv::Mat mask(100, 130, CV_8UC1);
  cv::randu(mask, 0, 2);
  for (bool warped : {false, true}) {
    const LevelRun pooled = runLevel(A, B, H, warped, mask, false);
    const LevelRun seq = runLevel(A, B, H, warped, mask, true);
    EXPECT_EQ(pooled.found, seq.found);
    EXPECT_EQ(pooled.ptsA, seq.ptsA);
    EXPECT_EQ(pooled.ptsB, seq.ptsB);
  }
}

TEST_F(GridKeypoints, CellsTooWideForTheDetectionHaveNoCorner) {
  // One row of one cell: 2042 candidate columns are detected, 2043 are not.
  for (auto [width, expectCorner] : {std::pair<int, bool>{2042, true}, {2043, false}}) {
    cv::Mat A(20, width + 6, CV_8UC1, cv::Scalar(40));
    cv::circle(A, cv::Point(width / 2, 10), 2, cv::Scalar(220), cv::FILLED);
    std::vector<cv::Point2f> a(1, kSentinel), b(1, kSentinel);
    std::vector<unsigned char> f(1, 0);
    RowOpGenKptsPerRow op(A, A, A, a.data(), b.data(), f.data(), cv::Mat::eye(3, 3, CV_64F), width, 1, 1, width, 14,
                          cv::Mat(), true);
    op.perform(0);
    EXPECT_EQ(a[0] != kSentinel, expectCorner) << width;
  }
}

}  // namespace
}  // namespace zaza
