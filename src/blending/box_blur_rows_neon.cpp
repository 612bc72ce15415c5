// NEON paths of the box blur's row kernels, 8 columns per step and the rest by the
// scalar definitions. The column sums take the prefix of 8 source bytes in two lane
// shifts per half and one carry from the low half, plus the running prefix. The scaling narrows the saturated sums to
// 16 bits and uses the saturating rounding doubling multiply-high (2 * q * mult + 2^15) >> 16, which cannot saturate
// for q >= 0, then narrows with unsigned saturation: the scalar formula exactly.
#include "blending/box_blur_rows.h"

#if defined(ZAZA_BOX_BLUR_NEON)

#include <arm_neon.h>

namespace zaza {
namespace box_blur_detail {
namespace {

template <bool kPlusB, bool kMinusB>
unsigned int windowSumsSteps(const uint32_t* plusA, const uint32_t* minusA, const uint32_t* plusB,
                             const uint32_t* minusB, unsigned int width, uint32_t* sums) {
  unsigned int j = 0;
  for (; j + 8 <= width; j += 8) {
    uint32x4_t lo = vsubq_u32(vld1q_u32(plusA + j), vld1q_u32(minusA + j));
    uint32x4_t hi = vsubq_u32(vld1q_u32(plusA + j + 4), vld1q_u32(minusA + j + 4));
    if (kPlusB) {
      lo = vaddq_u32(lo, vld1q_u32(plusB + j));
      hi = vaddq_u32(hi, vld1q_u32(plusB + j + 4));
    }
    if (kMinusB) {
      lo = vsubq_u32(lo, vld1q_u32(minusB + j));
      hi = vsubq_u32(hi, vld1q_u32(minusB + j + 4));
    }
    vst1q_u32(sums + j, lo);
    vst1q_u32(sums + j + 4, hi);
  }
  return j;
}

// The inclusive prefix sums of four 32-bit lanes.
inline uint32x4_t prefix4(uint32x4_t x) {
  const uint32x4_t zero = vdupq_n_u32(0);
  x = vaddq_u32(x, vextq_u32(zero, x, 3));
  return vaddq_u32(x, vextq_u32(zero, x, 2));
}

}  // namespace

void columnSumsNeon(const uint8_t* src, unsigned int width, uint32_t* colSums) {
  uint32x4_t prefix = vdupq_n_u32(0);
  unsigned int x = 0;
  for (; x + 8 <= width; x += 8) {
    const uint16x8_t s = vmovl_u8(vld1_u8(src + x));
    const uint32x4_t lo = prefix4(vmovl_u16(vget_low_u16(s)));
    const uint32x4_t hi = vaddq_u32(prefix4(vmovl_high_u16(s)), vdupq_laneq_u32(lo, 3));
    vst1q_u32(colSums + x, vaddq_u32(vld1q_u32(colSums + x), vaddq_u32(lo, prefix)));
    vst1q_u32(colSums + x + 4, vaddq_u32(vld1q_u32(colSums + x + 4), vaddq_u32(hi, prefix)));
    // The running prefix advances by the step's total, taken apart from it.
    prefix = vaddq_u32(prefix, vdupq_laneq_u32(hi, 3));
  }
  columnSumsReference(src, x, width, vgetq_lane_u32(prefix, 0), colSums);
}

void windowSumsNeon(const uint32_t* plusA, const uint32_t* minusA, const uint32_t* plusB, const uint32_t* minusB,
                    unsigned int width, uint32_t* sums) {
  unsigned int j;
  if (plusB && minusB) {
    j = windowSumsSteps<true, true>(plusA, minusA, plusB, minusB, width, sums);
  } else if (plusB) {
    j = windowSumsSteps<true, false>(plusA, minusA, plusB, minusB, width, sums);
  } else if (minusB) {
    j = windowSumsSteps<false, true>(plusA, minusA, plusB, minusB, width, sums);
  } else {
    j = windowSumsSteps<false, false>(plusA, minusA, plusB, minusB, width, sums);
  }
  windowSumsReference(plusA + j, minusA + j, plusB ? plusB + j : nullptr, minusB ? minusB + j : nullptr, width - j,
                      sums + j);
}

void scaleNeon(const uint32_t* sums, unsigned int width, int shift, int16_t mult, uint8_t* dst) {
  const int32x4_t right = vdupq_n_s32(-shift);
  const uint32x4_t cap = vdupq_n_u32(32767);
  const int16x8_t factor = vdupq_n_s16(mult);
  unsigned int j = 0;
  for (; j + 8 <= width; j += 8) {
    const uint32x4_t lo = vminq_u32(vshlq_u32(vld1q_u32(sums + j), right), cap);
    const uint32x4_t hi = vminq_u32(vshlq_u32(vld1q_u32(sums + j + 4), right), cap);
    const int16x8_t q = vreinterpretq_s16_u16(vcombine_u16(vmovn_u32(lo), vmovn_u32(hi)));
    vst1_u8(dst + j, vqmovun_s16(vqrdmulhq_s16(q, factor)));
  }
  scaleReference(sums + j, width - j, shift, mult, dst + j);
}

}  // namespace box_blur_detail
}  // namespace zaza

#endif  // ZAZA_BOX_BLUR_NEON
