// Scalar definitions of the reduction row kernels, and the dispatch to the vector paths.
#include "engine/scale_down_rows.h"

namespace zaza {
namespace scale_down_detail {
namespace {

// The pairs must be the two samples of one row, because the inner shifts lose remainders. Rows (1,
// 0) and (1, 0) give 0, while pairing by column would give 1. Nor is it the plain mean: rows (1,
// 2) and (2, 2) give (1 + 2 + 1) >> 1 = 2, where the sum shifted by 2 gives 1.
inline unsigned char halve2x2(unsigned a0, unsigned b0, unsigned a1, unsigned b1) {
  return static_cast<unsigned char>((((a0 + b0) >> 1) + ((a1 + b1) >> 1) + 1) >> 1);
}

}  // namespace

void by2RowReference(const unsigned char* row0, const unsigned char* row1, unsigned int srcWidth, unsigned char* dst,
                     unsigned int dstWidth, unsigned int x0) {
  // Also covers dstWidth 0, for which dstWidth - 1 below would wrap around.
  if (x0 >= dstWidth || srcWidth == 0) return;
  const unsigned int last = dstWidth - 1;
  // The highest column read here is 2 * last - 1, inside the source under the callers' width
  // condition, so no folding is needed.
  for (unsigned int x = x0; x < last; ++x) {
    dst[x] = halve2x2(row0[2 * x], row0[2 * x + 1], row1[2 * x], row1[2 * x + 1]);
  }
  const int n = static_cast<int>(srcWidth);
  // For 5 source columns and 3 outputs, last is 2 and columns 4 and 5 are wanted; 5 folds to 3.
  // With 6 columns both stay as they are.
  const int a = reflect101(static_cast<int>(2 * last), n);
  const int b = reflect101(static_cast<int>(2 * last + 1), n);
  dst[last] = halve2x2(row0[a], row0[b], row1[a], row1[b]);
}

// Starting at x0 lets a vector path finish its row here. It must leave at least the last output,
// as only this code folds columns.
void by4RowReference(const unsigned char* r0, const unsigned char* r1, const unsigned char* r2, const unsigned char* r3,
                     unsigned int srcWidth, unsigned char* dst, unsigned int dstWidth, unsigned int x0) {
  if (x0 >= dstWidth || srcWidth == 0) return;
  const unsigned char* rows[4] = {r0, r1, r2, r3};
  const unsigned int last = dstWidth - 1;
  for (unsigned int x = x0; x < last; ++x) {
    unsigned sum = 0;
    // All 16 samples are added before the single shift, so no remainder is lost on the way, unlike
    // the by-2 reduction.
    for (const unsigned char* r : rows) sum += r[4 * x] + r[4 * x + 1] + r[4 * x + 2] + r[4 * x + 3];
    dst[x] = static_cast<unsigned char>(sum >> 4);
  }
  int cols[4];
  // With 6 source columns and 2 outputs, the last block wants columns 4 to 7 and reads 4, 5, 4, 3.
  for (int k = 0; k < 4; ++k) cols[k] = reflect101(static_cast<int>(4 * last) + k, static_cast<int>(srcWidth));
  unsigned sum = 0;
  for (const unsigned char* r : rows) sum += r[cols[0]] + r[cols[1]] + r[cols[2]] + r[cols[3]];
  dst[last] = static_cast<unsigned char>(sum >> 4);
}

// Finishes the row for the scalar and the vector halving alike, so the last output, the only one
// that can need folding, takes this formula.
void twoChannelBy2Quarters(const unsigned char* row0, const unsigned char* row1, unsigned int srcPixels,
                           unsigned char* dst, unsigned int n, unsigned int x0) {
  if (x0 >= n || srcPixels == 0) return;
  const unsigned int last = n - 1;
  for (unsigned int x = x0; x < last; ++x) {
    for (unsigned int c = 0; c < 2; ++c) {
      // Pixel 2x starts at byte 4x, and the same channel of the next pixel lies two bytes on.
      const unsigned int a = 4 * x + c, b = a + 2;
      dst[2 * x + c] = static_cast<unsigned char>((row0[a] + row0[b] + row1[a] + row1[b]) >> 2);
    }
  }
  // Folding is done on pixel indices and scaled to bytes afterwards, which keeps the channels
  // apart. With 3 source pixels and 2 outputs, pixels 2 and 3 are wanted, 3 folds to 1, and
  // channel c reads bytes 4 + c and 2 + c.
  const unsigned int pa =
      static_cast<unsigned int>(reflect101(static_cast<int>(2 * last), static_cast<int>(srcPixels)));
  const unsigned int pb =
      static_cast<unsigned int>(reflect101(static_cast<int>(2 * last + 1), static_cast<int>(srcPixels)));
  for (unsigned int c = 0; c < 2; ++c) {
    const unsigned int a = 2 * pa + c, b = 2 * pb + c;
    dst[2 * last + c] = static_cast<unsigned char>((row0[a] + row0[b] + row1[a] + row1[b]) >> 2);
  }
}

void twoChannelBy2RowReference(const unsigned char* row0, const unsigned char* row1, unsigned int srcPixels,
                               unsigned char* dst, unsigned int n) {
  if (n == 0 || srcPixels == 0) return;
  // Depends on n alone: 8 outputs give 0, 9 give 8, 17 give 16. It is always below n, so the call
  // at the end has at least one output to write. Moving this boundary changes output bytes.
  const unsigned int grouped = twoChannelGrouped(n);
  for (unsigned int x = 0; x < grouped; ++x) {
    for (unsigned int c = 0; c < 2; ++c) {
      const unsigned int a = 4 * x + c, b = a + 2;
      // Row pair sums of 1 and 3 give (0 + 1) >> 1 = 0 here, where the quarter of the sum gives 4
      // >> 2 = 1.
      dst[2 * x + c] = static_cast<unsigned char>((((row0[a] + row0[b]) >> 1) + ((row1[a] + row1[b]) >> 1)) >> 1);
    }
  }
  twoChannelBy2Quarters(row0, row1, srcPixels, dst, n, grouped);
}

}  // namespace scale_down_detail

// The path is fixed at compile time by the target's macros, with no check of the processor at run
// time. Every path ends in the scalar code for the columns it leaves, so a change to the formula
// must be made in all of them.
void lynScaleDownBy2PerRow(const unsigned char* row0, const unsigned char* row1, unsigned int srcWidth,
                           unsigned char* dst, unsigned int dstWidth) {
#if defined(ZAZA_SCALE_DOWN_AVX2)
  scale_down_detail::by2RowAvx2(row0, row1, srcWidth, dst, dstWidth);
#elif defined(ZAZA_SCALE_DOWN_NEON)
  scale_down_detail::by2RowNeon(row0, row1, srcWidth, dst, dstWidth);
#else
  scale_down_detail::by2RowReference(row0, row1, srcWidth, dst, dstWidth);
#endif
}

void lynScaleDownBy4PerRow(const unsigned char* r0, const unsigned char* r1, const unsigned char* r2,
                           const unsigned char* r3, unsigned int srcWidth, unsigned char* dst, unsigned int dstWidth) {
#if defined(ZAZA_SCALE_DOWN_AVX2)
  scale_down_detail::by4RowAvx2(r0, r1, r2, r3, srcWidth, dst, dstWidth);
#elif defined(ZAZA_SCALE_DOWN_NEON)
  scale_down_detail::by4RowNeon(r0, r1, r2, r3, srcWidth, dst, dstWidth);
#else
  scale_down_detail::by4RowReference(r0, r1, r2, r3, srcWidth, dst, dstWidth);
#endif
}

// srcPixels and n count pixels, so the rows hold twice as many bytes. A vector path must switch
// formulas at the same column as the scalar one.
void lyn2ChannelScaleDownBy2PerRow(const unsigned char* row0, const unsigned char* row1, unsigned int srcPixels,
                                   unsigned char* dst, unsigned int n) {
#if defined(ZAZA_SCALE_DOWN_AVX2)
  scale_down_detail::twoChannelBy2RowAvx2(row0, row1, srcPixels, dst, n);
#elif defined(ZAZA_SCALE_DOWN_NEON)
  scale_down_detail::twoChannelBy2RowNeon(row0, row1, srcPixels, dst, n);
#else
  scale_down_detail::twoChannelBy2RowReference(row0, row1, srcPixels, dst, n);
#endif
}

}  // namespace zaza
