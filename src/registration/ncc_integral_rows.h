// Four rows of the sum and squared-sum integral images of an 8-bit image, for the
// correlation score of the patch matcher. The library exports the kernel as lynV5w_1
// (include/orvix_zaza_t4.h): AArch64 assembly on AArch64 (ncc_integral_rows_aarch64.S),
// this portable twin everywhere else. The AArch64 check compares the two.
#pragma once

#include <cstdint>

namespace zaza {

// Processes the first 8 * floor(width / 8) columns of the four source rows (nothing
// when width < 8). Column x's running sums colSum[x] and colSqSum[x] take in the four
// pixels of that column one row at a time; output row k (k = 0 .. 3) receives, at
// column x, the total over columns 0 .. x of the running sums after row k, a total that
// starts at 0 on every call. With colSum holding the sums of all rows above, the output
// rows are thus the next four rows of the integral images (without their zero column).
// Strides of the outputs are in entries; arithmetic is modulo 2^32.
inline void integralRows4Twin(const uint8_t* src, int64_t width, int64_t srcStride, uint32_t* sumOut, uint32_t* sqOut,
                              int64_t sumStride, int64_t sqStride, uint32_t* colSum, uint32_t* colSqSum) {
  if (width < 8) return;
  const int64_t columns = width / 8 * 8;
  uint32_t total[4] = {0, 0, 0, 0};
  uint32_t sqTotal[4] = {0, 0, 0, 0};
  for (int64_t x = 0; x < columns; ++x) {
    uint32_t sum = colSum[x];
    uint32_t sq = colSqSum[x];
    for (int row = 0; row < 4; ++row) {
      const uint32_t p = src[row * srcStride + x];
      sum += p;
      sq += p * p;
      total[row] += sum;
      sqTotal[row] += sq;
      sumOut[row * sumStride + x] = total[row];
      sqOut[row * sqStride + x] = sqTotal[row];
    }
    colSum[x] = sum;
    colSqSum[x] = sq;
  }
}

}  // namespace zaza
