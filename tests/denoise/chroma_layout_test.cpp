#include "denoise/chroma_layout.h"

#include <gtest/gtest.h>

#include "denoise/chroma_gradients.h"
#include "denoise/lane_images.h"
#include "denoise/mask_ring.h"
#include "denoise/mask_ring_tags.h"

namespace zaza {
namespace {

using zaza_test::fillRandom;
using zaza_test::PageEndImage;
using zaza_test::runChain;

int ceilHalf(int n) { return (n + 1) / 2; }

TEST(ChromaLayout, Geometry) {
  struct Case {
    cv::Size plane;
    cv::Size tile;
    int right, bottom;        // tile offsets
    int rightOut, bottomOut;  // first output pair and row of the right and bottom cores
  };
  const Case cases[] = {
      {{960, 540}, {486, 276}, 474, 264, 480, 270},
      {{961, 540}, {487, 276}, 474, 264, 480, 270},
      {{960, 541}, {486, 277}, 474, 264, 480, 270},
      {{12, 12}, {12, 12}, 0, 0, 6, 6},
      {{13, 13}, {13, 13}, 0, 0, 6, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plane);
    const cv::Size tile = chromaTileSize(c.plane);
    EXPECT_EQ(tile, c.tile);
    const cv::Mat src(c.plane, CV_8UC2, cv::Scalar(0, 0));
    const cv::Mat guide(2 * c.plane.height, 2 * c.plane.width, CV_8UC1, cv::Scalar(0));
    const cv::Mat mask(ceilHalf(c.plane.height), ceilHalf(c.plane.width), CV_8UC1, cv::Scalar(0));
    cv::Mat interleaved, vert, hort, ring, dst;
    RowOpInterleaveQtrMaskVU m(mask, c.plane, tile, ring, kMaskRingRows);
    RowOpResizeGradientYAndInterleave2Ch gy(guide, cv::Size(tile.width, tile.height - 1), vert);
    RowOpResizeGradientXAndInterleave2Ch gx(guide, cv::Size(tile.width - 1, tile.height), hort);
    RowOpInterleave2ChInto8Ch p(src, tile, interleaved);
    RowOpDeinterleave8ChInto2Ch back(interleaved, dst, c.plane);
    for (const std::vector<int>* x : {&m._xOffsets, &gy._xOffsets, &gx._xOffsets, &p._xOffsets}) {
      EXPECT_EQ(*x, (std::vector<int>{0, c.right}));
    }
    for (const std::vector<int>* y : {&m._yOffsets, &gy._yOffsets, &gx._yOffsets, &p._yOffsets}) {
      EXPECT_EQ(*y, (std::vector<int>{0, c.bottom}));
    }
    EXPECT_EQ(back._xOffsets, (std::vector<int>{0, c.rightOut}));
    EXPECT_EQ(back._yOffsets, (std::vector<int>{0, c.bottomOut}));
    EXPECT_EQ(ring.size(), cv::Size(tile.width, kMaskRingRows));
    EXPECT_EQ(vert.size(), cv::Size(tile.width, tile.height - 1));
    EXPECT_EQ(hort.size(), cv::Size(tile.width - 1, tile.height));
    EXPECT_EQ(interleaved.size(), tile);
    EXPECT_EQ(dst.size(), c.plane);
    EXPECT_EQ(dst.type(), CV_8UC2);
    const unsigned rows = static_cast<unsigned>(tile.height);
    EXPECT_EQ(m._numRows, rows);
    EXPECT_EQ(gy._numRows, rows - 1);
    EXPECT_EQ(gy._rowLag, 1);
    EXPECT_EQ(gx._numRows, rows);
    EXPECT_EQ(p._numRows, rows);
    EXPECT_EQ(back._numRows, rows);
  }
}

// Tile k (0 top-left .. 3 bottom-right), tile pixel (x, y) of an eight-lane image.
int tileValue(int k, int x, int y, cv::Size tile, bool u) {
  const bool colCore = k % 2 == 0 ? x < tile.width - 6 : x >= 6;
  const bool rowCore = k < 2 ? y < tile.height - 6 : y >= 6;
  return 40 * k + 20 * u + !colCore + 2 * !rowCore;
}

// Which tile feeds each output pair: the left (top) one up to ceil(Wc/2) (ceil(Hc/2)),
// the middle pair (row) of an odd size included.
TEST(ChromaLayout, WriteBackTakesEachPairFromItsCore) {
  const cv::Size planes[] = {{960, 540}, {961, 541}, {12, 12}, {13, 13}, {15, 15}, {14, 27}, {17, 29}};
  for (const cv::Size& plane : planes) {
    SCOPED_TRACE(plane);
    const cv::Size tile = chromaTileSize(plane);
    cv::Mat lanes(tile, CV_16SC(8));
    for (int y = 0; y < tile.height; ++y) {
      for (int x = 0; x < tile.width; ++x) {
        for (int l = 0; l < 8; ++l) {
          lanes.ptr<int16_t>(y)[8 * x + l] = static_cast<int16_t>(tileValue(l / 2, x, y, tile, l & 1) << 7);
        }
      }
    }
    // On the pool, and row by row from the last one: each output row is written by one
    // task only, so the result does not depend on the order the rows run in.
    for (bool backwards : {false, true}) {
      SCOPED_TRACE(backwards ? "rows from the last one" : "on the pool");
      cv::Mat dst(plane, CV_8UC2, cv::Scalar(255, 255));
      auto op = std::make_shared<RowOpDeinterleave8ChInto2Ch>(lanes, dst, plane);
      if (backwards) {
        for (unsigned r = op->_numRows; r-- > 0;) op->perform(r);
      } else {
        runChain(op);
      }
      for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.width; ++x) {
          const int k = 2 * (y >= ceilHalf(plane.height)) + (x >= ceilHalf(plane.width));
          const cv::Vec2b v = dst.at<cv::Vec2b>(y, x);
          ASSERT_EQ(v[0], 40 * k) << "pair " << x << ", row " << y;
          ASSERT_EQ(v[1], 40 * k + 20) << "pair " << x << ", row " << y;
        }
      }
    }
  }
}

// Packing and writing back reproduces the plane, separately and in place, from a source
// at a page end with padded rows, into work images that are views of larger buffers.
TEST(ChromaLayout, PackingThenWriteBackIsTheIdentity) {
  const cv::Size planes[] = {{960, 540}, {961, 541}, {12, 12}, {13, 13}, {15, 17}, {27, 29}, {40, 542}};
  uint32_t seed = 200;
  for (const cv::Size& plane : planes) {
    for (bool inPlace : {false, true}) {
      SCOPED_TRACE(testing::Message() << plane << (inPlace ? " in place" : ""));
      const cv::Size tile = chromaTileSize(plane);
      PageEndImage src(plane.height, plane.width, CV_8UC2);
      fillRandom(src.mat(), seed++);
      const cv::Mat original = src.mat().clone();
      cv::Mat alloc(600, 520, CV_16SC(8));
      cv::Mat interleaved(alloc, cv::Rect(0, 0, 500, 590));  // a luma chain's view
      PageEndImage separate(plane.height, plane.width, CV_8UC2, 30);
      cv::Mat dst = inPlace ? src.mat() : separate.mat();
      auto pack = std::make_shared<RowOpInterleave2ChInto8Ch>(src.mat(), tile, interleaved);
      EXPECT_EQ(interleaved.data, alloc.data);
      EXPECT_EQ(interleaved.step[0], alloc.step[0]);
      auto back = std::make_shared<RowOpDeinterleave8ChInto2Ch>(interleaved, dst, plane);
      EXPECT_EQ(dst.data, (inPlace ? src : separate).mat().data);  // the caller's pixels
      if (inPlace) {
        // The write-back of a bottom tile row reaches plane rows that later packing rows
        // of the top tiles still read. In the filter the recursive passes stand between
        // the two, and the write-back starts only once every source row is read; here a
        // second run does that.
        runChain(pack);
        runChain(back);
      } else {
        runChain(pack, back);
      }

      if (!inPlace) {
        const int xs[2] = {0, plane.width - tile.width}, ys[2] = {0, plane.height - tile.height};
        for (int y = 0; y < tile.height; ++y) {
          for (int x = 0; x < tile.width; ++x) {
            for (int l = 0; l < 8; ++l) {
              const int k = l / 2;
              const int expected = original.ptr(ys[k / 2] + y)[2 * (xs[k % 2] + x) + (l & 1)] << 7;
              ASSERT_EQ(interleaved.ptr<int16_t>(y)[8 * x + l], expected) << x << " " << y << " " << l;
            }
          }
        }
      }
      EXPECT_EQ(cv::norm(dst.reshape(1), original.reshape(1), cv::NORM_INF), 0);
    }
  }
}

// Ring row of tile row r: chroma pixel (y, x) takes mask (y / 2, x / 2), clamped, in both
// lanes of its tile.
void expectPackedMask(const cv::Mat& mask, cv::Size plane, const cv::Mat& ring) {
  const cv::Size tile = chromaTileSize(plane);
  ASSERT_EQ(ring.size(), cv::Size(tile.width, kMaskRingRows));
  const int xs[2] = {0, plane.width - tile.width}, ys[2] = {0, plane.height - tile.height};
  for (int r = std::max(0, tile.height - kMaskRingRows); r < tile.height; ++r) {
    const int16_t* row = ring.ptr<int16_t>(r % kMaskRingRows);
    for (int x = 0; x < tile.width; ++x) {
      for (int l = 0; l < 8; ++l) {
        const int k = l / 2;
        const int my = std::min((ys[k / 2] + r) / 2, mask.rows - 1);
        const int mx = std::min((xs[k % 2] + x) / 2, mask.cols - 1);
        ASSERT_EQ(row[8 * x + l], mask.at<uint8_t>(my, mx) << 7) << "tile row " << r << " pixel " << x << " lane " << l;
      }
    }
  }
}

TEST(ChromaLayout, MaskPacking) {
  struct Case {
    cv::Size plane, mask;
  };
  // The exact size the plane needs, and masks a row or a column short (Hc = 541, Wc = 961
  // with the 270 x 480 quarter of a truncating division).
  const Case cases[] = {{{960, 540}, {480, 270}}, {{960, 541}, {480, 270}}, {{961, 540}, {480, 270}},
                        {{13, 13}, {7, 7}},       {{13, 13}, {6, 6}},       {{40, 300}, {20, 150}}};
  uint32_t seed = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "plane " << c.plane << ", mask " << c.mask);
    PageEndImage mask(c.mask.height, c.mask.width, CV_8UC1);
    fillRandom(mask.mat(), seed++);
    cv::Mat ring;
    auto op =
        std::make_shared<RowOpInterleaveQtrMaskVU>(mask.mat(), c.plane, chromaTileSize(c.plane), ring, kMaskRingRows);
    EXPECT_EQ(maskRingTags(ring) != nullptr, kRowRingChecked);
    runChain(op);
    expectPackedMask(mask.mat(), c.plane, ring);
  }

  // Mask byte 200 at column 5, row 7 covers chroma pairs 10 .. 11 of rows 14 .. 15.
  const cv::Size plane(40, 36);  // tiles 26 x 24 at pairs {0, 14}, rows {0, 12}
  cv::Mat mask(18, 20, CV_8UC1, cv::Scalar(0));
  mask.at<uint8_t>(7, 5) = 200;
  cv::Mat ring;
  runChain(std::make_shared<RowOpInterleaveQtrMaskVU>(mask, plane, chromaTileSize(plane), ring, kMaskRingRows));
  int hits = 0;
  for (int r = 0; r < 24; ++r) {
    for (int x = 0; x < 26; ++x) {
      for (int l = 0; l < 8; ++l) {
        const int k = l / 2;
        const int py = (k < 2 ? 0 : 12) + r, px = (k % 2 == 0 ? 0 : 14) + x;
        const bool covered = py >= 14 && py <= 15 && px >= 10 && px <= 11;
        ASSERT_EQ(ring.ptr<int16_t>(r)[8 * x + l], covered ? 25600 : 0) << r << " " << x << " " << l;
        hits += covered;
      }
    }
  }
  EXPECT_EQ(hits, 4 * 2 * 2);  // four pixels, both lanes, the two left tiles

  // An all-255 mask a row and a column short stays 255.
  cv::Mat full(6, 6, CV_8UC1, cv::Scalar(255));
  runChain(std::make_shared<RowOpInterleaveQtrMaskVU>(full, cv::Size(13, 13), cv::Size(13, 13), ring, kMaskRingRows));
  double lo, hi;
  cv::minMaxLoc(ring.rowRange(0, 13).reshape(1), &lo, &hi);
  EXPECT_EQ(lo, 32640);
  EXPECT_EQ(hi, 32640);
}

}  // namespace
}  // namespace zaza
