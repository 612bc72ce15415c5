#include "denoise/luma_layout.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "denoise/lane_images.h"
#include "denoise/layout_rows.h"
#include "denoise/mask_ring.h"
#include "denoise/mask_ring_tags.h"
#include "denoise/work_image.h"
#include "engine/row_ring.h"

namespace zaza {
namespace {

using zaza_test::fillRandom;
using zaza_test::PageEndImage;
using zaza_test::runChain;

int overlapFor(int rows) { return rows % 4 == 0 ? 6 : 7; }

TEST(LumaLayout, Geometry) {
  struct Case {
    int w, h, o;
    int extra;
    cv::Size tile;
    std::vector<int> x, y;
  };
  const Case cases[] = {
      {1920, 1080, 6, 0, {492, 546}, {0, 474, 954, 1428}, {0, 534}},
      {1920, 1082, 7, 0, {494, 548}, {0, 473, 953, 1426}, {0, 534}},
      {1922, 1080, 6, 2, {494, 546}, {0, 474, 954, 1428}, {0, 534}},
      {1923, 1080, 6, -1, {492, 546}, {0, 475, 956, 1431}, {0, 534}},
      {1921, 1080, 6, 1, {493, 546}, {0, 474, 954, 1428}, {0, 534}},
      {24, 12, 6, 0, {18, 12}, {0, 0, 6, 6}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    std::vector<int> x{9, 9, 9}, y{9};  // cleared first
    cv::Size tile;
    int extra = 99;
    calcInterleavedSize1ChTo8Ch(cv::Size(c.w, c.h), c.o, x, y, tile, extra);
    EXPECT_EQ(extra, c.extra);
    EXPECT_EQ(tile, c.tile);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

// Lane l of tile pixel (x, y) holds the plane pixel of its strip and half, times 128.
void expectPacked(const cv::Mat& plane, const cv::Mat& lanes, int o) {
  std::vector<int> xs, ys;
  cv::Size tile;
  int extra = 0;
  calcInterleavedSize1ChTo8Ch(plane.size(), o, xs, ys, tile, extra);
  ASSERT_EQ(lanes.size(), tile);
  ASSERT_EQ(lanes.type(), CV_16SC(8));
  for (int y = 0; y < tile.height; ++y) {
    const int16_t* row = lanes.ptr<int16_t>(y);
    for (int x = 0; x < tile.width; ++x) {
      for (int l = 0; l < 8; ++l) {
        const int expected = plane.at<uint8_t>(ys[l / 4] + y, xs[l % 4] + x) << 7;
        if (row[8 * x + l] != expected) {
          FAIL() << "tile pixel (" << x << ", " << y << ") lane " << l << ": " << row[8 * x + l] << " != " << expected;
        }
      }
    }
  }
}

// Packing and then writing back reproduces the plane: into a separate plane and in
// place, from a source that ends at a page boundary and has padded rows, into work
// images that are views of larger buffers.
TEST(LumaLayout, PackingThenWriteBackIsTheIdentity) {
  const cv::Size sizes[] = {{1920, 1080}, {1922, 1082}, {1926, 1080}, {96, 62}, {24, 12}, {28, 14}};
  uint32_t seed = 1;
  for (const cv::Size& s : sizes) {
    for (bool inPlace : {false, true}) {
      SCOPED_TRACE(testing::Message() << s << (inPlace ? " in place" : ""));
      const int o = overlapFor(s.height);
      PageEndImage src(s.height, s.width, CV_8UC1);
      fillRandom(src.mat(), seed++);
      const cv::Mat original = src.mat().clone();
      cv::Mat interleavedAlloc(600, 520, CV_16SC(8));
      cv::Mat interleaved(interleavedAlloc, cv::Rect(0, 0, 3, 3));
      PageEndImage separate(s.height, s.width, CV_8UC1, 40);
      cv::Mat dst = inPlace ? src.mat() : separate.mat();

      auto pack = std::make_shared<RowOpInterleave1ChInto8Ch<false>>(src.mat(), interleaved, o);
      EXPECT_EQ(interleaved.data, interleavedAlloc.data);
      auto back = std::make_shared<RowOpDeinterleave8ChInto1Ch>(interleaved, dst, o);
      EXPECT_EQ(pack->_numRows, static_cast<unsigned>(o + s.height / 2));
      EXPECT_EQ(back->_numRows, pack->_numRows);
      if (inPlace) {
        // In place the write-back must not start before the last source row is packed
        // (the bottom tiles' rows reach plane rows that later top-tile rows read); in the
        // filter the recursive passes see to that, here a second run.
        runChain(pack);
        runChain(back);
      } else {
        runChain(pack, back);
      }

      if (!inPlace) expectPacked(original, interleaved, o);
      EXPECT_EQ(cv::norm(dst, original, cv::NORM_INF), 0);
    }
  }
}

// Which lane and which tile columns and rows feed each output pixel: lanes filled with
// a value of their own.
TEST(LumaLayout, WriteBackTakesEachPixelFromItsCore) {
  struct Case {
    int w, h;
    int coreCols[4];  // first output column of strips 1 .. 3 and the end
  };
  const Case cases[] = {{1920, 1080, {480, 960, 1440, 1920}},
                        {1922, 1080, {480, 960, 1440, 1922}},
                        {1920, 1082, {480, 960, 1440, 1920}},
                        {28, 14, {7, 14, 21, 28}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const int o = overlapFor(c.h);
    cv::Size tile;
    std::vector<int> xs, ys;
    int extra = 0;
    calcInterleavedSize1ChTo8Ch(cv::Size(c.w, c.h), o, xs, ys, tile, extra);
    // Lane l, tile pixel (x, y) holds 20 l, plus 1 outside the core columns of its strip
    // and 2 outside the core rows of its half.
    const int q = tile.width - extra - 2 * o;
    const int coreFrom[4] = {0, o, o, 2 * o}, coreTo[4] = {q, q + o, q + o, q + extra + 2 * o};
    cv::Mat lanes(tile, CV_16SC(8));
    for (int y = 0; y < tile.height; ++y) {
      for (int x = 0; x < tile.width; ++x) {
        for (int l = 0; l < 8; ++l) {
          const bool rowCore = l < 4 ? y < tile.height - o : y >= o;
          const int v = 20 * l + (x < coreFrom[l % 4] || x >= coreTo[l % 4]) + 2 * !rowCore;
          lanes.ptr<int16_t>(y)[8 * x + l] = static_cast<int16_t>(v << 7);
        }
      }
    }
    cv::Mat out(c.h, c.w, CV_8UC1, cv::Scalar(255));
    runChain(std::make_shared<RowOpDeinterleave8ChInto1Ch>(lanes, out, o));
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const int strip = x < c.coreCols[0] ? 0 : x < c.coreCols[1] ? 1 : x < c.coreCols[2] ? 2 : 3;
        const int half = y < c.h / 2 ? 0 : 1;
        const int v = out.at<uint8_t>(y, x);
        ASSERT_EQ(v, 20 * (4 * half + strip)) << "output (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(LumaLayout, WriteBackRounding) {
  const std::pair<int, int> cases[] = {{64, 1},     {63, 0},  {32640, 255}, {-200, 0}, {32767, 255},
                                       {-32768, 0}, {191, 1}, {192, 2},     {-64, 0},  {32703, 255}};
  for (const auto& [v, expected] : cases) {
    cv::Mat lanes(12, 18, CV_16SC(8));
    lanes.reshape(1).setTo(v);
    cv::Mat out(12, 24, CV_8UC1, cv::Scalar(77));
    runChain(std::make_shared<RowOpDeinterleave8ChInto1Ch>(lanes, out, 6));
    double lo, hi;
    cv::minMaxLoc(out, &lo, &hi);
    EXPECT_EQ(lo, expected) << v;
    EXPECT_EQ(hi, expected) << v;
  }
}

// The packed mask of tile row r: plane pixel (y, x) takes mask (y / 4, x / 4), clamped
// to the mask's last row and column.
void expectPackedMask(const cv::Mat& mask, cv::Size plane, const cv::Mat& ring, int o, int firstTileRow) {
  std::vector<int> xs, ys;
  cv::Size tile;
  int extra = 0;
  calcInterleavedSize1ChTo8Ch(plane, o, xs, ys, tile, extra);
  ASSERT_EQ(ring.cols, tile.width);
  for (int r = firstTileRow; r < tile.height; ++r) {
    const int16_t* row = ring.ptr<int16_t>(r % ring.rows);
    for (int x = 0; x < tile.width; ++x) {
      for (int l = 0; l < 8; ++l) {
        const int my = std::min((ys[l / 4] + r) / 4, mask.rows - 1);
        const int mx = std::min((xs[l % 4] + x) / 4, mask.cols - 1);
        const int expected = mask.at<uint8_t>(my, mx) << 7;
        if (row[8 * x + l] != expected) {
          FAIL() << "tile row " << r << " pixel " << x << " lane " << l << ": " << row[8 * x + l] << " != " << expected;
        }
      }
    }
  }
}

TEST(LumaLayout, MaskByteCoversItsFourByFourBlock) {
  // Plane 96 x 62: o = 7, strips at columns 0, 17, 41, 58, halves at rows 0 and 24, tiles
  // 38 x 38; how many lanes cover the byte's block.
  struct Case {
    int maskRow, maskCol, lanes;
  };
  for (const Case& c : {Case{3, 2, 1}, Case{7, 5, 4}}) {
    SCOPED_TRACE(testing::Message() << "mask byte at row " << c.maskRow << ", column " << c.maskCol);
    const cv::Size plane(96, 62);
    cv::Mat mask(16, 24, CV_8UC1, cv::Scalar(0));
    mask.at<uint8_t>(c.maskRow, c.maskCol) = 255;
    cv::Mat ring;
    runChain(std::make_shared<RowOpInterleave1ChInto8Ch<true>>(mask, plane, ring, 7, kMaskRingRows));
    ASSERT_EQ(ring.size(), cv::Size(38, kMaskRingRows));
    const std::vector<int> xs{0, 17, 41, 58}, ys{0, 24};
    int hits = 0;
    for (int r = 0; r < 38; ++r) {
      for (int x = 0; x < 38; ++x) {
        for (int l = 0; l < 8; ++l) {
          const int py = ys[l / 4] + r, px = xs[l % 4] + x;
          const bool inBlock = py / 4 == c.maskRow && px / 4 == c.maskCol;
          const int v = ring.ptr<int16_t>(r)[8 * x + l];
          ASSERT_EQ(v, inBlock ? 32640 : 0) << "tile row " << r << " pixel " << x << " lane " << l;
          hits += inBlock;
        }
      }
    }
    EXPECT_EQ(hits, 16 * c.lanes);
  }
}

// Random masks of the size the plane needs and one row and one column short (the size a
// truncating quarter gives for heights and widths that are not multiples of 4): the short
// one repeats its last row and column and is never read past its end.
TEST(LumaLayout, MaskPackingAndAnUndersizedMask) {
  struct Case {
    cv::Size plane;
    cv::Size mask;
  };
  const Case cases[] = {{{96, 62}, {24, 16}},       {{96, 62}, {24, 15}},       {{98, 62}, {24, 15}},
                        {{1920, 1082}, {480, 270}}, {{1920, 1080}, {480, 270}}, {{28, 14}, {7, 3}}};
  uint32_t seed = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "plane " << c.plane << ", mask " << c.mask);
    PageEndImage mask(c.mask.height, c.mask.width, CV_8UC1);
    fillRandom(mask.mat(), seed++);
    cv::Mat ringAlloc(200, 600, CV_16SC(8));
    cv::Mat ring(ringAlloc, cv::Rect(0, 0, 5, 5));
    const int o = overlapFor(c.plane.height);
    auto op = std::make_shared<RowOpInterleave1ChInto8Ch<true>>(mask.mat(), c.plane, ring, o, kMaskRingRows);
    EXPECT_EQ(ring.data, ringAlloc.data);
    EXPECT_EQ(ring.rows, kMaskRingRows);
    EXPECT_EQ(op->_numRows, static_cast<unsigned>(o + c.plane.height / 2));
    runChain(op);
    const int tileRows = static_cast<int>(op->_numRows);
    expectPackedMask(mask.mat(), c.plane, ring, o, std::max(0, tileRows - kMaskRingRows));
  }

  // An all-255 mask one row and column short stays 255 everywhere.
  cv::Mat full(15, 23, CV_8UC1, cv::Scalar(255));
  cv::Mat ring;
  runChain(std::make_shared<RowOpInterleave1ChInto8Ch<true>>(full, cv::Size(94, 62), ring, 7, kMaskRingRows));
  double lo, hi;
  cv::minMaxLoc(ring.rowRange(0, 38).reshape(1), &lo, &hi);
  EXPECT_EQ(lo, 32640);
  EXPECT_EQ(hi, 32640);
}

// The ring keeps the last kMaskRingRows tile rows; in checked builds it knows which tile
// row each ring row holds, so that a reader of a lapped row fails.
TEST(LumaLayout, MaskRingTags) {
  const cv::Size plane(96, 300);  // o = 6, 156 tile rows: the ring laps
  cv::Mat mask(75, 24, CV_8UC1);
  fillRandom(mask, 7);
  cv::Mat ring;
  {
    auto op = std::make_shared<RowOpInterleave1ChInto8Ch<true>>(mask, plane, ring, 6, kMaskRingRows);
    runChain(op);
    const std::shared_ptr<const RowRing> tags = maskRingTags(ring);
    if (!kRowRingChecked) {
      EXPECT_EQ(tags, nullptr);
    } else {
      ASSERT_NE(tags, nullptr);
      for (uint32_t r = 156 - kMaskRingRows; r < 156; ++r) {
        EXPECT_EQ(tags->load<int16_t>(r), ring.ptr<int16_t>(static_cast<int>(r) % kMaskRingRows)) << r;
      }
      EXPECT_THROW(tags->load<int16_t>(156 - kMaskRingRows - 1), std::logic_error);  // lapped
      EXPECT_THROW(tags->load<int16_t>(156), std::logic_error);                      // not written yet
      EXPECT_EQ(maskRingTags(cv::Mat(ring, cv::Rect(1, 0, 3, 3))), nullptr);         // other pixels
    }
    expectPackedMask(mask, plane, ring, 6, 156 - kMaskRingRows);
  }
  EXPECT_EQ(maskRingTags(ring), nullptr);  // the operation is gone
}

}  // namespace
}  // namespace zaza
