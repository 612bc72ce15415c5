#include "engine/warp.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/operation_pipeline.h"
#include "engine/random_image.h"
#include "support/homographies.h"

namespace zaza {
namespace {

using zaza_test::randomImage;
using zaza_test::translation;

struct Frame {
  cv::Mat y, vu;
};

Frame randomFrame(int width, int height, uint32_t seed) {
  return {randomImage(height, width, CV_8UC1, seed), randomImage(height / 2, width / 2, CV_8UC2, seed + 1)};
}

// Warps into destination planes of the source's sizes, first filled with 0x5A.
Frame warp(const Frame& src, const cv::Mat& h, bool onPool = true) {
  Frame dst{cv::Mat(src.y.size(), CV_8UC1, cv::Scalar(0x5A)),
            cv::Mat(src.y.rows / 2, src.y.cols / 2, CV_8UC2, cv::Scalar(0x5A, 0x5A))};
  RowOpWarp op(src.y, src.vu, h, dst.y, dst.vu);
  OperationPipeline p;
  p.addOperation(op);
  if (onPool) {
    p.run();
  } else {
    p.runSequential();
  }
  return dst;
}

int s(const cv::Mat& m, int y, int x) { return m.at<unsigned char>(y, x); }

// The mean of two levels, a half upward.
int mean2(int a, int b) { return (a + b + 1) >> 1; }

// Luma shifted by whole and half pixels: the source position of every output is exact,
// so whole shifts give the source pixels and half shifts the means of neighbours (the
// horizontal mean of each row first, each rounded a half upward).
TEST(Warp, LumaShifts) {
  const Frame src = randomFrame(40, 30, 1);
  const int W = 40, H = 30;
  struct Case {
    const char* name;
    double tx, ty;
    std::function<int(const cv::Mat&, int, int)> want;
  };
  const Case cases[] = {
      {"identity", 0, 0, [&](const cv::Mat& m, int y, int x) { return x == W - 1 || y == H - 1 ? 0 : s(m, y, x); }},
      {"half right", 0.5, 0,
       [&](const cv::Mat& m, int y, int x) {
         return x == W - 1 || y == H - 1 ? 0 : mean2(s(m, y, x), s(m, y, x + 1));
       }},
      {"half down", 0, 0.5,
       [&](const cv::Mat& m, int y, int x) {
         return x == W - 1 || y == H - 1 ? 0 : mean2(s(m, y, x), s(m, y + 1, x));
       }},
      {"half both", 0.5, 0.5,
       [&](const cv::Mat& m, int y, int x) {
         return x == W - 1 || y == H - 1
                    ? 0
                    : mean2(mean2(s(m, y, x), s(m, y, x + 1)), mean2(s(m, y + 1, x), s(m, y + 1, x + 1)));
       }},
      // Column 0 reads -0.5, which truncates to 0 and is inside with a fraction of 0.
      {"half left", -0.5, 0,
       [&](const cv::Mat& m, int y, int x) {
         if (y == H - 1) return 0;
         return x == 0 ? s(m, y, 0) : mean2(s(m, y, x - 1), s(m, y, x));
       }},
      // Column 0 reads -1, which is outside.
      {"one left", -1, 0, [&](const cv::Mat& m, int y, int x) { return x == 0 || y == H - 1 ? 0 : s(m, y, x - 1); }},
      {"far outside", 1e4, 0, [](const cv::Mat&, int, int) { return 0; }},
  };
  for (const Case& c : cases) {
    const Frame out = warp(src, translation(c.tx, c.ty));
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        ASSERT_EQ(s(out.y, y, x), c.want(src.y, y, x)) << c.name << " at (" << x << ", " << y << ")";
      }
    }
  }
}

// Chroma takes the nearest pair, a half upward, in coordinates of half the luma's; the
// whole last column and row of pairs are usable; outside is (128, 128).
TEST(Warp, ChromaShifts) {
  const Frame src = randomFrame(40, 30, 2);
  const int C = 20, R = 15;
  struct Case {
    const char* name;
    double lumaTx;
    int (*sourcePair)(int x);  // -1 for outside
  };
  const Case cases[] = {
      {"identity", 0, [](int x) { return x; }},
      {"half a pair left rounds back", -1, [](int x) { return x; }},
      {"one pair right", 2, [](int x) { return x + 1 < 20 ? x + 1 : -1; }},
      {"one pair left, -0.5 is inside", -2, [](int x) { return x == 0 ? 0 : x - 1; }},
      {"far outside", -1e4, [](int) { return -1; }},
  };
  for (const Case& c : cases) {
    const Frame out = warp(src, translation(c.lumaTx, 0));
    for (int r = 0; r < R; ++r) {
      for (int x = 0; x < C; ++x) {
        const int p = c.sourcePair(x);
        const cv::Vec2b want = p < 0 ? cv::Vec2b(128, 128) : src.vu.at<cv::Vec2b>(r, p);
        ASSERT_EQ(out.vu.at<cv::Vec2b>(r, x), want) << c.name << " at (" << x << ", " << r << ")";
      }
    }
  }
}

TEST(Warp, ChromaHomographyHalvesTranslationAndDoublesPerspective) {
  const cv::Mat luma = (cv::Mat_<float>(3, 3) << 1.5f, 0.25f, 8, -0.5f, 2, -6, 0.001f, -0.003f, 1.25f);
  const cv::Mat chroma = chromaHomography(luma);
  const cv::Mat want = (cv::Mat_<float>(3, 3) << 1.5f, 0.25f, 4, -0.5f, 2, -3, 0.002f, -0.006f, 1.25f);
  EXPECT_EQ(cv::norm(chroma, want, cv::NORM_INF), 0);
  EXPECT_NE(chroma.data, luma.data);
  EXPECT_EQ(luma.at<float>(0, 2), 8);

  RowOpWarp op(cv::Mat(4, 4, CV_8UC1), cv::Mat(), luma, cv::Mat(4, 4, CV_8UC1), cv::Mat());
  EXPECT_EQ(cv::norm(op._homographyVU, want, cv::NORM_INF), 0);
  EXPECT_EQ(op._homographyY.data, luma.data);  // single precision: shared, not copied
}

// A flat area keeps its level wherever the position has a lower right neighbour (the
// outputs that are not 0), whatever the fractions under a perspective map.
TEST(Warp, FlatAreasStayFlatUnderPerspective) {
  const cv::Mat h = (cv::Mat_<double>(3, 3) << 0.97, 0.02, 1.3, -0.01, 0.98, 0.7, 2e-4, -1e-4, 1);
  for (int level : {1, 128, 255}) {
    Frame src{cv::Mat(60, 80, CV_8UC1, cv::Scalar(level)), cv::Mat(30, 40, CV_8UC2, cv::Scalar(90, 160))};
    const Frame out = warp(src, h);
    int inside = 0;
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 80; ++x) {
        const int v = s(out.y, y, x);
        if (v == 0) continue;
        ++inside;
        ASSERT_EQ(v, level) << "at (" << x << ", " << y << ")";
      }
    }
    EXPECT_GT(inside, 60 * 80 * 9 / 10) << level;
  }
}

TEST(Warp, PoolAndSequentialRunsGiveTheSameBytes) {
  const Frame src = randomFrame(640, 480, 3);
  const cv::Mat h = (cv::Mat_<double>(3, 3) << 1.02, 0.03, -9.5, -0.02, 0.99, 4.25, 3e-5, -2e-5, 1);
  const Frame a = warp(src, h, true), b = warp(src, h, false);
  EXPECT_EQ(cv::norm(a.y, b.y, cv::NORM_INF), 0);
  EXPECT_EQ(cv::norm(a.vu, b.vu, cv::NORM_INF), 0);
}

TEST(Warp, EmptyChromaWarpsLumaOnly) {
  Frame src = randomFrame(16, 8, 4);
  src.vu = cv::Mat();
  const Frame out = warp(src, translation(0, 0));
  EXPECT_EQ(s(out.y, 3, 3), s(src.y, 3, 3));
  EXPECT_EQ(cv::countNonZero(out.vu.reshape(1) != 0x5A), 0);
}

// Sizes at and beyond the usual limits: an odd height writes its last luma row, narrow
// rows are written in full, zero sizes do nothing.
TEST(Warp, OddAndNarrowSizes) {
  struct Case {
    int width, height;
  };
  for (const Case c : {Case{16, 7}, Case{3, 4}, Case{5, 5}, Case{1, 2}, Case{2, 1}, Case{6, 3}}) {
    const Frame src = randomFrame(c.width, c.height, 5);
    const Frame out = warp(src, translation(0, -1));
    RowOpWarp op(src.y, src.vu, translation(0, -1), out.y, out.vu);
    EXPECT_EQ(op._numRows, static_cast<unsigned>((c.height + 1) / 2));
    EXPECT_EQ(op._rowWindow, 32u);
    EXPECT_EQ(op._rowLag, 0);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        // Row 0 reads -1 (outside); row y reads y - 1, which has a lower neighbour.
        const int want = y == 0 || x == c.width - 1 ? 0 : s(src.y, y - 1, x);
        ASSERT_EQ(s(out.y, y, x), want) << c.width << "x" << c.height << " at (" << x << ", " << y << ")";
      }
    }
  }
  for (const Case c : {Case{0, 6}, Case{8, 0}, Case{0, 0}}) {
    const Frame src{cv::Mat(c.height, c.width, CV_8UC1), cv::Mat(c.height / 2, c.width / 2, CV_8UC2)};
    const Frame out = warp(src, translation(0, 0));
    EXPECT_EQ(out.y.total(), 0u);
  }
}

}  // namespace
}  // namespace zaza
