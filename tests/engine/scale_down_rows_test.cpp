#include "engine/scale_down_rows.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/scale_down_rows_vector_check.h"

namespace zaza {
namespace {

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
TEST(ScaleDownRowsAvx2, EqualTheReferenceOnRandomRows) {
  zaza_test::expectScaleDownRowsEqualTheReference(
      {&scale_down_detail::by2RowAvx2, &scale_down_detail::twoChannelBy2RowAvx2, &scale_down_detail::by4RowAvx2});
}
#endif

}  // namespace
}  // namespace zaza
