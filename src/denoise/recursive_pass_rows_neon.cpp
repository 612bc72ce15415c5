// NEON paths of the recursive-pass row kernels. A step moves a towards b by
// (w * (b - a) + 128) >> 8, computed as the saturating rounding doubling multiply-high
// of w << 7 with the 16-bit difference, (2 * (w * 128) * d + 2^15) >> 16: the same value
// for every 8-bit w and 16-bit d, which never saturates; the sum wraps like the scalar
// one.
#include "denoise/recursive_pass_rows.h"

#if defined(ZAZA_RECURSIVE_PASS_NEON)

#include <arm_neon.h>

namespace zaza {
namespace recursive_pass_detail {
namespace {

inline int16x8_t scaledWeights(uint8x8_t w) { return vreinterpretq_s16_u16(vshll_n_u8(w, 7)); }

inline int16x8_t step8(int16x8_t a, int16x8_t b, int16x8_t scaled) {
  return vaddq_s16(a, vqrdmulhq_s16(scaled, vsubq_s16(b, a)));
}

}  // namespace

void horizontalNeon(int16_t* row, const uint8_t* weights, int pixels, int channels) {
  if (channels != 8) {
    horizontalReference(row, weights, pixels, channels);
    return;
  }
  if (pixels < 2) return;
  // Each pass carries the last updated pixel in a register: the chain of dependent
  // steps runs without a reload.
  int16x8_t prev = vld1q_s16(row);
  for (int x = 1; x < pixels; ++x) {
    prev = step8(vld1q_s16(row + 8 * x), prev, scaledWeights(vld1_u8(weights + 8 * (x - 1))));
    vst1q_s16(row + 8 * x, prev);
  }
  for (int x = pixels - 2; x >= 0; --x) {
    prev = step8(vld1q_s16(row + 8 * x), prev, scaledWeights(vld1_u8(weights + 8 * x)));
    vst1q_s16(row + 8 * x, prev);
  }
}

void horizontal2RowsNeon(int16_t* row0, const uint8_t* weights0, int16_t* row1, const uint8_t* weights1, int pixels,
                         int channels) {
  if (channels != 8) {
    horizontal2RowsReference(row0, weights0, row1, weights1, pixels, channels);
    return;
  }
  if (pixels < 2) return;
  // Two independent chains in one loop.
  int16x8_t prev0 = vld1q_s16(row0), prev1 = vld1q_s16(row1);
  for (int x = 1; x < pixels; ++x) {
    const int p = 8 * x, w = 8 * (x - 1);
    prev0 = step8(vld1q_s16(row0 + p), prev0, scaledWeights(vld1_u8(weights0 + w)));
    prev1 = step8(vld1q_s16(row1 + p), prev1, scaledWeights(vld1_u8(weights1 + w)));
    vst1q_s16(row0 + p, prev0);
    vst1q_s16(row1 + p, prev1);
  }
  for (int x = pixels - 2; x >= 0; --x) {
    const int p = 8 * x;
    prev0 = step8(vld1q_s16(row0 + p), prev0, scaledWeights(vld1_u8(weights0 + p)));
    prev1 = step8(vld1q_s16(row1 + p), prev1, scaledWeights(vld1_u8(weights1 + p)));
    vst1q_s16(row0 + p, prev0);
    vst1q_s16(row1 + p, prev1);
  }
}

void towardsRowNeon(int16_t* row, const int16_t* neighbour, const uint8_t* weights, int n, const int16_t* aheadRow,
                    const uint8_t* aheadWeights) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    if (aheadRow != nullptr) {
      // 32 bytes of values a step, a weight line every fourth.
      __builtin_prefetch(aheadRow + i);
      if ((i & 63) == 0) __builtin_prefetch(aheadWeights + i);
    }
    const uint8x16_t w = vld1q_u8(weights + i);
    const int16x8_t lo = step8(vld1q_s16(row + i), vld1q_s16(neighbour + i), scaledWeights(vget_low_u8(w)));
    const int16x8_t hi =
        step8(vld1q_s16(row + i + 8), vld1q_s16(neighbour + i + 8), vreinterpretq_s16_u16(vshll_high_n_u8(w, 7)));
    vst1q_s16(row + i, lo);
    vst1q_s16(row + i + 8, hi);
  }
  towardsRowReference(row + i, neighbour + i, weights + i, n - i);
}

}  // namespace recursive_pass_detail
}  // namespace zaza

#endif  // ZAZA_RECURSIVE_PASS_NEON
