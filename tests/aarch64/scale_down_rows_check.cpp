// The NEON paths of the reduction row kernels give the bytes of their scalar definitions
// on random rows of every output width 0 to 80, each source width that gives it, and
// several start offsets.
#include <gtest/gtest.h>

#include "engine/scale_down_rows.h"

#if defined(ZAZA_SCALE_DOWN_NEON)

#include <vector>

#include "engine/scale_down_rows_vector_check.h"

namespace zaza {
namespace {

TEST(ScaleDownRowsNeon, EqualTheReferenceOnRandomRows) {
  zaza_test::expectScaleDownRowsEqualTheReference(
      {&scale_down_detail::by2RowNeon, &scale_down_detail::twoChannelBy2RowNeon, &scale_down_detail::by4RowNeon});
}

// Flat rows of 255 and of 0 and rows alternating between them: the extremes of every sum.
TEST(ScaleDownRowsNeon, ExtremeValues) {
  for (int pattern = 0; pattern < 3; ++pattern) {
    std::vector<unsigned char> row(320);
    for (size_t i = 0; i < row.size(); ++i) row[i] = pattern == 0 ? 255 : pattern == 1 ? 0 : (i % 2 ? 255 : 0);
    std::vector<unsigned char> want(80), got(80);
    scale_down_detail::by4RowReference(row.data(), row.data(), row.data(), row.data(), 320, want.data(), 80);
    scale_down_detail::by4RowNeon(row.data(), row.data(), row.data(), row.data(), 320, got.data(), 80);
    EXPECT_EQ(got, want);
    std::vector<unsigned char> want2(160), got2(160);
    scale_down_detail::by2RowReference(row.data(), row.data(), 320, want2.data(), 160);
    scale_down_detail::by2RowNeon(row.data(), row.data(), 320, got2.data(), 160);
    EXPECT_EQ(got2, want2);
  }
}

}  // namespace
}  // namespace zaza

#endif  // ZAZA_SCALE_DOWN_NEON
