#include "engine/scale_down_rows.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/random_image.h"

namespace zaza {
namespace {

using zaza_test::randomBytes;

TEST(Reflect101, FoldsEveryIndexIntoTheRange) {
  struct Case {
    int i, n, want;
  };
  const Case cases[] = {{5, 5, 3}, {6, 5, 2}, {-1, 5, 1}, {0, 1, 0}, {1, 1, 0}, {3, 1, 0},
                        {2, 2, 0}, {3, 2, 1}, {4, 2, 0},  {4, 3, 0}, {7, 4, 1}};
  for (const Case& c : cases) EXPECT_EQ(reflect101(c.i, c.n), c.want) << c.i << " in " << c.n;
}

TEST(ScaleDownBy2Row, Examples) {
  struct Case {
    std::vector<unsigned char> row0, row1, want;
  };
  const Case cases[] = {
      {{1, 2}, {3, 4}, {2}},  // halves 1 and 3
      {{0, 1}, {0, 1}, {0}},  // halves 0 and 0
      {{1, 1}, {2, 2}, {2}},  // halves 1 and 2, the half goes up
      // srcWidth 5: the last output averages columns 4 and 3.
      {{10, 20, 30, 40, 50}, {11, 21, 31, 41, 51}, {16, 36, 46}},
      // srcWidth 1: the mirror folds back onto column 0.
      {{7}, {9}, {8}},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> out(c.want.size(), 0xAA);
    lynScaleDownBy2PerRow(c.row0.data(), c.row1.data(), static_cast<unsigned>(c.row0.size()), out.data(),
                          static_cast<unsigned>(out.size()));
    EXPECT_EQ(out, c.want);
  }
}

TEST(ScaleDownBy4Row, LastColumnMirrors) {
  // Columns hold their index, all four rows alike, so an output is 4 * (sum of the
  // columns read) >> 4.
  struct Case {
    unsigned srcWidth, dstWidth;
    unsigned lastColumns[4];
  };
  const Case cases[] = {
      {10, 3, {8, 9, 8, 7}}, {33, 9, {32, 31, 30, 29}},
      {3, 1, {0, 1, 2, 1}},  {2, 1, {0, 1, 0, 1}},  // too narrow for the mirror alone: folded again
      {1, 1, {0, 0, 0, 0}},  {12, 3, {8, 9, 10, 11}},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> row(c.srcWidth);
    for (unsigned i = 0; i < c.srcWidth; ++i) row[i] = static_cast<unsigned char>(i);
    std::vector<unsigned char> out(c.dstWidth);
    lynScaleDownBy4PerRow(row.data(), row.data(), row.data(), row.data(), c.srcWidth, out.data(), c.dstWidth);
    for (unsigned x = 0; x + 1 < c.dstWidth; ++x) EXPECT_EQ(out[x], (4 * (16 * x + 6)) >> 4) << x;
    const unsigned sum = c.lastColumns[0] + c.lastColumns[1] + c.lastColumns[2] + c.lastColumns[3];
    EXPECT_EQ(out[c.dstWidth - 1], (4 * sum) >> 4) << "srcWidth " << c.srcWidth;
  }
}

#if defined(ZAZA_SCALE_DOWN_AVX2)
// A row of exactly `width` readable bytes starting `offset` bytes into its allocation, so
// that the address sanitizer sees any read past its end.
struct Row {
  std::unique_ptr<unsigned char[]> storage;
  unsigned char* data;
  Row(const std::vector<unsigned char>& bytes, unsigned offset)
      : storage(new unsigned char[offset + bytes.size() + 1]), data(storage.get() + offset) {
    std::copy(bytes.begin(), bytes.end(), data);
  }
};

TEST(ScaleDownRowsAvx2, EqualTheReferenceOnRandomRows) {
  uint32_t seed = 1;
  for (unsigned dstWidth = 0; dstWidth <= 80; ++dstWidth) {
    for (unsigned offset = 0; offset < 4; ++offset) {
      // By 2: both source widths that give dstWidth.
      for (unsigned extra = 0; extra < 2; ++extra) {
        const unsigned srcWidth = dstWidth == 0 ? extra : 2 * dstWidth - 1 + extra;
        Row r0(randomBytes(srcWidth, seed++), offset), r1(randomBytes(srcWidth, seed++), 3 - offset);
        std::vector<unsigned char> want(dstWidth + offset + 1, 0x5A), got(want);
        scale_down_detail::by2RowReference(r0.data, r1.data, srcWidth, want.data() + offset, dstWidth);
        scale_down_detail::by2RowAvx2(r0.data, r1.data, srcWidth, got.data() + offset, dstWidth);
        ASSERT_EQ(got, want) << "by 2, dstWidth " << dstWidth << " srcWidth " << srcWidth << " offset " << offset;
      }
      // Two channels by 2: both source pixel counts that give dstWidth pixels.
      for (unsigned extra = 0; extra < 2; ++extra) {
        const unsigned srcPixels = dstWidth == 0 ? extra : 2 * dstWidth - 1 + extra;
        Row r0(randomBytes(2 * srcPixels, seed++), offset), r1(randomBytes(2 * srcPixels, seed++), 3 - offset);
        std::vector<unsigned char> want(2 * dstWidth + offset + 1, 0x5A), got(want);
        scale_down_detail::twoChannelBy2RowReference(r0.data, r1.data, srcPixels, want.data() + offset, dstWidth);
        scale_down_detail::twoChannelBy2RowAvx2(r0.data, r1.data, srcPixels, got.data() + offset, dstWidth);
        ASSERT_EQ(got, want) << "two channels by 2, pixels " << dstWidth << " source pixels " << srcPixels << " offset "
                             << offset;
      }
      // By 4: the four source widths that give dstWidth.
      for (unsigned extra = 0; extra < 4; ++extra) {
        const unsigned srcWidth = dstWidth == 0 ? extra : 4 * dstWidth - 3 + extra;
        Row r0(randomBytes(srcWidth, seed++), offset), r1(randomBytes(srcWidth, seed++), 3 - offset),
            r2(randomBytes(srcWidth, seed++), (offset + 1) % 4), r3(randomBytes(srcWidth, seed++), (offset + 2) % 4);
        std::vector<unsigned char> want(dstWidth + offset + 1, 0x5A), got(want);
        scale_down_detail::by4RowReference(r0.data, r1.data, r2.data, r3.data, srcWidth, want.data() + offset,
                                           dstWidth);
        scale_down_detail::by4RowAvx2(r0.data, r1.data, r2.data, r3.data, srcWidth, got.data() + offset, dstWidth);
        ASSERT_EQ(got, want) << "by 4, dstWidth " << dstWidth << " srcWidth " << srcWidth << " offset " << offset;
      }
    }
  }
}
#endif

}  // namespace
}  // namespace zaza
