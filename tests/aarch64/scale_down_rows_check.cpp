// The NEON paths of the reduction row kernels give the bytes of their scalar definitions
// on random rows of every output width 0 to 80, each source width that gives it, and
// several start offsets.
#include <gtest/gtest.h>

#include "engine/scale_down_rows.h"

#if defined(ZAZA_SCALE_DOWN_NEON)

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace zaza {
namespace {

// A row of exactly `width` random bytes starting `offset` bytes into its allocation.
struct Row {
  std::unique_ptr<unsigned char[]> storage;
  unsigned char* data;
  Row(unsigned width, unsigned offset, std::mt19937& rng)
      : storage(new unsigned char[offset + width + 1]), data(storage.get() + offset) {
    for (unsigned i = 0; i < width; ++i) data[i] = static_cast<unsigned char>(rng() & 0xFF);
  }
};

TEST(ScaleDownRowsNeon, EqualTheReferenceOnRandomRows) {
  std::mt19937 rng(17);
  for (unsigned dstWidth = 0; dstWidth <= 80; ++dstWidth) {
    for (unsigned offset = 0; offset < 4; ++offset) {
      for (unsigned extra = 0; extra < 2; ++extra) {
        const unsigned srcWidth = dstWidth == 0 ? extra : 2 * dstWidth - 1 + extra;
        const Row r0(srcWidth, offset, rng), r1(srcWidth, 3 - offset, rng);
        std::vector<unsigned char> want(dstWidth + offset + 1, 0x5A), got(want);
        scale_down_detail::by2RowReference(r0.data, r1.data, srcWidth, want.data() + offset, dstWidth);
        scale_down_detail::by2RowNeon(r0.data, r1.data, srcWidth, got.data() + offset, dstWidth);
        ASSERT_EQ(got, want) << "by 2, dstWidth " << dstWidth << " srcWidth " << srcWidth << " offset " << offset;

        const Row p0(2 * srcWidth, offset, rng), p1(2 * srcWidth, 3 - offset, rng);
        std::vector<unsigned char> want2(2 * dstWidth + offset + 1, 0x5A), got2(want2);
        scale_down_detail::twoChannelBy2RowReference(p0.data, p1.data, srcWidth, want2.data() + offset, dstWidth);
        scale_down_detail::twoChannelBy2RowNeon(p0.data, p1.data, srcWidth, got2.data() + offset, dstWidth);
        ASSERT_EQ(got2, want2) << "two channels by 2, pixels " << dstWidth << " source pixels " << srcWidth
                               << " offset " << offset;
      }
      for (unsigned extra = 0; extra < 4; ++extra) {
        const unsigned srcWidth = dstWidth == 0 ? extra : 4 * dstWidth - 3 + extra;
        const Row r0(srcWidth, offset, rng), r1(srcWidth, 3 - offset, rng), r2(srcWidth, (offset + 1) % 4, rng),
            r3(srcWidth, (offset + 2) % 4, rng);
        std::vector<unsigned char> want(dstWidth + offset + 1, 0x5A), got(want);
        scale_down_detail::by4RowReference(r0.data, r1.data, r2.data, r3.data, srcWidth, want.data() + offset,
                                           dstWidth);
        scale_down_detail::by4RowNeon(r0.data, r1.data, r2.data, r3.data, srcWidth, got.data() + offset, dstWidth);
        ASSERT_EQ(got, want) << "by 4, dstWidth " << dstWidth << " srcWidth " << srcWidth << " offset " << offset;
      }
    }
  }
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
