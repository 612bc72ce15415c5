// Registration pyramids and their tables: level sizes, which level is read from which,
// the pooled run against a sequential one, and levels without pixels.
#include "registration/pyramid.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "engine/operation_pipeline.h"
#include "engine/scale_down_rows.h"
#include "support/serial_opencv.h"

namespace zaza {
namespace {

using Pyramid = zaza_test::SerialOpenCV;

// The explicit seed makes the pixels depend only on size and seed, so two calls with equal
// arguments give equal images. Values are saturated to 0..255.
cv::Mat randomImage(int rows, int cols, uint64_t seed) {
  cv::Mat img(rows, cols, CV_8UC1);
  cv::RNG rng(seed);
  rng.fill(img, cv::RNG::NORMAL, 120, 50);
  return img;
}

// The reduction written out with the kernels, row by row (whole blocks only).
cv::Mat reduce(const cv::Mat& src, int f) {
  // Integer division drops the partial block: 1037 rows by 4 give 259 rows, and the last source
  // row is not read.
  cv::Mat dst(src.rows / f, src.cols / f, CV_8UC1);
  for (int r = 0; r < dst.rows; ++r) {
    // Any factor other than 2 is taken as 4, so callers may pass only 2 or 4.
    if (f == 2) {
      lynScaleDownBy2PerRow(src.ptr(2 * r), src.ptr(2 * r + 1), src.cols, dst.ptr(r), dst.cols);
    } else {
      lynScaleDownBy4PerRow(src.ptr(4 * r), src.ptr(4 * r + 1), src.ptr(4 * r + 2), src.ptr(4 * r + 3), src.cols,
                            dst.ptr(r), dst.cols);
    }
  }
  return dst;
}

// The operation fills lut while the pipeline runs, so lut is complete only after runSequential.
// This gives an independent table to hold against one built together with its level.
cv::Mat tableOf(const cv::Mat& level) {
  cv::Mat lut;
  RowOpGenHistLUT op(level, lut);
  OperationPipeline p;
  p.addOperation(op);
  p.runSequential();
  return lut;
}

// Size and type are compared first because cv::norm needs matching arrays. Two empty matrices of
// one type count as equal, without calling norm.
bool same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && (a.empty() || cv::norm(a, b, cv::NORM_INF) == 0);
}

struct Pyramids {
  std::vector<cv::Mat> a, b, tables;
};

Pyramids build(const cv::Mat& anchor, const cv::Mat& frame, int scale) {
  Pyramids p;
  buildRegistrationPyramids(anchor, frame, scale, p.a, p.b, p.tables);
  return p;
}

TEST_F(Pyramid, LevelSizes) {
  struct Case {
    cv::Size full;
    int scale;
    cv::Size levels[4];
  };
  // Sizes are width by height, rounded down at each reduction. Level 1 is level 0 by 2, level 2 is
  // level 0 by 4, level 3 is level 1 by 4. For 1283 x 967 at scale 2 the widths run 1283 / 2 =
  // 641, 641 / 2 = 320, 641 / 4 = 160, 320 / 4 = 80.
  const Case cases[] = {
      {{4000, 3000}, 4, {{1000, 750}, {500, 375}, {250, 187}, {125, 93}}},
      {{1920, 1080}, 2, {{960, 540}, {480, 270}, {240, 135}, {120, 67}}},
      {{500, 301}, 1, {{500, 301}, {250, 150}, {125, 75}, {62, 37}}},
      {{1283, 967}, 2, {{641, 483}, {320, 241}, {160, 120}, {80, 60}}},
      {{1283, 967}, 4, {{320, 241}, {160, 120}, {80, 60}, {40, 30}}},
  };
  for (const Case& c : cases) {
    const cv::Mat anchor = randomImage(c.full.height, c.full.width, 1);
    const cv::Mat frame = randomImage(c.full.height, c.full.width, 2);
    const Pyramids p = build(anchor, frame, c.scale);
    // The counts are asserted, not just expected, because the loop below indexes all four levels.
    ASSERT_EQ(p.a.size(), 4u);
    ASSERT_EQ(p.b.size(), 4u);
    ASSERT_EQ(p.tables.size(), 4u);
    for (int l = 0; l < 4; ++l) {
      EXPECT_EQ(p.a[l].size(), c.levels[l]) << c.full << " level " << l;
      EXPECT_EQ(p.b[l].size(), c.levels[l]) << c.full << " level " << l;
      EXPECT_EQ(p.tables[l].size(), cv::Size(256, 1)) << c.full << " level " << l;
    }
    if (c.scale == 1) {  // level 0 is the anchor itself, not a copy
      EXPECT_EQ(p.a[0].data, anchor.data);
      EXPECT_EQ(p.b[0].data, frame.data);
    }
  }
}

TEST_F(Pyramid, LevelsAndTablesFollowTheirSources) {
  // Odd sizes, so that the last partial blocks of every level are dropped.
  for (int scale : {1, 2, 4}) {
    const cv::Mat anchor = randomImage(1037, 1293, 3);
    const cv::Mat frame = randomImage(1037, 1293, 4);
    const Pyramids p = build(anchor, frame, scale);
    const cv::Mat a0 = scale == 1 ? anchor : reduce(anchor, scale);
    const cv::Mat b0 = scale == 1 ? frame : reduce(frame, scale);
    // Level 2 comes straight from level 0 by a factor of 4, not from level 1 by 2; averaging in
    // two steps could round differently and fail the exact comparison.
    const cv::Mat wantA[4] = {a0, reduce(a0, 2), reduce(a0, 4), reduce(reduce(a0, 2), 4)};
    const cv::Mat wantB[4] = {b0, reduce(b0, 2), reduce(b0, 4), reduce(reduce(b0, 2), 4)};
    for (int l = 0; l < 4; ++l) {
      EXPECT_TRUE(same(p.a[l], wantA[l])) << "scale " << scale << " level " << l;
      EXPECT_TRUE(same(p.b[l], wantB[l])) << "scale " << scale << " level " << l;
      EXPECT_TRUE(same(p.tables[l], tableOf(wantA[l]))) << "scale " << scale << " level " << l;
    }
  }
}

TEST_F(Pyramid, PooledRunEqualsSequentialRun) {
  const cv::Mat anchor = randomImage(1501, 2003, 5);
  const cv::Mat frame = randomImage(1501, 2003, 6);
  const Pyramids pooled = build(anchor, frame, 2);

  Pyramids seq;
  // The vectors get their final size before any operation is built, since the operations write
  // into these elements later and a reallocation would move them.
  seq.a.resize(4);
  seq.b.resize(4);
  seq.tables.resize(4);
  // Each operation names the one before it as producer, which need not be the one whose output it
  // reads: l2 follows l1 but reads level 0, and l3 follows l2 but reads level 1.
  RowOpResizeby2AndGenHistLUT l0(nullptr, anchor, frame, seq.a[0], seq.b[0], seq.tables[0]);
  RowOpResizeby2AndGenHistLUT l1(&l0, seq.a[0], seq.b[0], seq.a[1], seq.b[1], seq.tables[1]);
  RowOpResizeby4AndGenHistLUT l2(&l1, seq.a[0], seq.b[0], seq.a[2], seq.b[2], seq.tables[2]);
  RowOpResizeby4AndGenHistLUT l3(&l2, seq.a[1], seq.b[1], seq.a[3], seq.b[3], seq.tables[3]);
  // Constructing l1 with &l0 must also set the link back in l0, so the chain can be walked both
  // ways.
  EXPECT_EQ(l0._consumer, &l1);
  EXPECT_EQ(l3._producer, &l2);
  OperationPipeline p;
  p.addOperation(l0);
  p.addOperation(l1);
  p.addOperation(l2);
  p.addOperation(l3);
  p.runSequential();
  for (int l = 0; l < 4; ++l) {
    EXPECT_TRUE(same(pooled.a[l], seq.a[l])) << l;
    EXPECT_TRUE(same(pooled.b[l], seq.b[l])) << l;
    EXPECT_TRUE(same(pooled.tables[l], seq.tables[l])) << l;
  }
}

TEST_F(Pyramid, FrameLevelsAreNeverHistogrammed) {
  const cv::Mat anchor = randomImage(640, 480, 7);
  const Pyramids p1 = build(anchor, randomImage(640, 480, 8), 2);
  // The anchor is shared and the second frame is plain white, so equal tables show that frame
  // pixels do not enter them.
  const Pyramids p2 = build(anchor, cv::Mat(640, 480, CV_8UC1, cv::Scalar(255)), 2);
  for (int l = 0; l < 4; ++l) EXPECT_TRUE(same(p1.tables[l], p2.tables[l])) << l;
}

TEST_F(Pyramid, LevelsWithoutPixelsGetNoTable) {
  // (rows, cols) at scale 1, and for each level whether it has pixels. A level of rows
  // without columns (or columns without rows) is refused: no table, nothing read.
  struct Case {
    int rows, cols;
    bool hasTable[4];
  };
  // Worked through for 40 x 7: level 1 is 20 x 3, level 2 is 10 x 1, and level 3 is 20 / 4 = 5
  // rows by 3 / 4 = 0 columns.
  const Case cases[] = {
      {3, 40, {true, true, false, false}},    // levels 2, 3 have no rows
      {300, 1, {true, false, false, false}},  // level 1 has 150 rows of no columns
      {300, 3, {true, true, false, false}},   // level 2 has rows of no columns
      {40, 7, {true, true, true, false}},     // level 3: 5 rows of 0 columns
  };
  for (const Case& c : cases) {
    const cv::Mat anchor = randomImage(c.rows, c.cols, 9);
    const cv::Mat frame = randomImage(c.rows, c.cols, 10);
    const Pyramids p = build(anchor, frame, 1);
    for (int l = 0; l < 4; ++l) {
      EXPECT_EQ(!p.tables[l].empty(), c.hasTable[l]) << c.rows << "x" << c.cols << " level " << l;
      if (c.hasTable[l]) {
        EXPECT_TRUE(same(p.tables[l], tableOf(p.a[l]))) << l;
      }
    }
  }
}

}  // namespace
}  // namespace zaza
