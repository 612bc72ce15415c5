// lynV5w_1, the exported integral-row kernel, against plain integral images.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "orvix_zaza_t4.h"

namespace {

// Fills the outputs before each run, so an entry the kernel skipped can be told from one it
// computed.
constexpr uint32_t kUntouched = 0xDEADBEEFu;

// Eight rows through two calls, as the matcher makes them: tables of pitch width + 1
// whose row 0 and column 0 stay zero, the kernel writing rows 1 .. 8 from column 1.
TEST(IntegralRowsKernel, BuildsIntegralImagesOverWholeBlocksOnly) {
  std::mt19937 rng(3);
  std::vector<int> widths;
  // Widths 0 to 40 cover each remainder modulo 8, including widths with no whole block; 257 leaves
  // a single column over.
  for (int w = 0; w <= 40; ++w) widths.push_back(w);
  widths.push_back(64);
  widths.push_back(257);
  for (int width : widths) {
    SCOPED_TRACE(testing::Message() << "width " << width);
    // The image stride differs from the table pitch of width + 1, so mixing up the two gives wrong
    // sums.
    const int rows = 8, stride = width + 5;
    std::vector<uint8_t> img(static_cast<size_t>(rows) * stride);
    for (auto& p : img) p = static_cast<uint8_t>(rng());
    const int pitch = width + 1;
    // Row 0 and column 0 hold the marker too, so a kernel that added them in would miss the
    // expected sums.
    std::vector<uint32_t> sum((rows + 1) * pitch, kUntouched), sq((rows + 1) * pitch, kUntouched);
    std::vector<uint32_t> colSum(width + 4, 0), colSq(width + 4, 0);
    const int done = width >= 8 ? width / 8 * 8 : 0;
    for (int x = done; x < width + 4; ++x) colSum[x] = colSq[x] = kUntouched;  // must stay so
    for (int y = 0; y < rows; y += 4) {
      // The second call writes rows 5 to 8 and relies on the column sums left by the first, so
      // these must not be reset in between.
      lynV5w_1(&img[y * stride], width, stride, &sum[(y + 1) * pitch + 1], &sq[(y + 1) * pitch + 1], pitch, pitch,
               colSum.data(), colSq.data());
    }
    for (int y = 1; y <= rows; ++y) {
      for (int x = 1; x <= width; ++x) {
        // Table columns count from 1: at width 19, done is 16 and columns 17 to 19 must keep the
        // marker.
        if (x > done) {
          ASSERT_EQ(sum[y * pitch + x], kUntouched) << y << "," << x;
          ASSERT_EQ(sq[y * pitch + x], kUntouched) << y << "," << x;
          continue;
        }
        // Summed afresh for each entry, independent of any running total; even 8 x 257 pixels of
        // 255 squared fit in 32 bits.
        uint32_t s = 0, q = 0;
        for (int yy = 0; yy < y; ++yy) {
          for (int xx = 0; xx < x; ++xx) {
            const uint32_t p = img[yy * stride + xx];
            s += p, q += p * p;
          }
        }
        ASSERT_EQ(sum[y * pitch + x], s) << y << "," << x;
        ASSERT_EQ(sq[y * pitch + x], q) << y << "," << x;
      }
    }
    // Column sums count from 0, hence >= here; the four extra entries catch writes past the width.
    for (int x = 0; x < width + 4; ++x) {
      if (x >= done) {
        ASSERT_EQ(colSum[x], kUntouched) << x;
        ASSERT_EQ(colSq[x], kUntouched) << x;
        continue;
      }
      uint32_t s = 0, q = 0;
      for (int y = 0; y < rows; ++y) s += img[y * stride + x], q += img[y * stride + x] * img[y * stride + x];
      ASSERT_EQ(colSum[x], s) << x;
      ASSERT_EQ(colSq[x], q) << x;
    }
  }
}

TEST(IntegralRowsKernel, ContinuesFromTheColumnSumsItIsGivenAndWrapsModulo2To32) {
  // Starting column sums near 2^32 wrap like the unsigned arithmetic of the tables.
  const int width = 16, stride = 16;
  std::vector<uint8_t> img(4 * stride, 200);
  std::vector<uint32_t> colSum(width, 0xFFFFFF00u), colSq(width, 5);
  std::vector<uint32_t> sum(4 * width), sq(4 * width);
  lynV5w_1(img.data(), width, stride, sum.data(), sq.data(), width, width, colSum.data(), colSq.data());
  for (int k = 0; k < 4; ++k) {
    for (int x = 0; x < width; ++x) {
      // The start is 256 below 2^32: row 0 gives 0xFFFFFFC8, row 1 wraps to 400 - 256 = 144. As
      // the columns are all equal, the entry at x is x + 1 times that.
      const uint32_t column = 0xFFFFFF00u + 200u * (k + 1);
      EXPECT_EQ(sum[k * width + x], column * (x + 1));
      EXPECT_EQ(sq[k * width + x], (5u + 40000u * (k + 1)) * (x + 1));
    }
  }
  EXPECT_EQ(colSum[3], 0xFFFFFF00u + 800u);
}

}  // namespace
