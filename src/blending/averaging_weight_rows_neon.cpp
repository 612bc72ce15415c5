// NEON path of the weight map's row kernel: 16 columns per step, the rest by the
// scalar definition. The mask bytes are shifted, subtracted from 3 and summed with
// unsigned saturation (the cap at 255) 16 columns at a time; the sum, held at 31,
// picks its reciprocal's low and high bytes by a table lookup over the 32 entries
// (vqtbl2), and the 16-bit steps run on the two halves of 8 columns. The share w * r
// never exceeds 32769, so the low 16 bits of the product and an unsigned minimum give
// the capped share; the saturating rounding doubling multiply-high (vqrdmulh) is
// (2 s s + 32768) >> 16 = (s * s + 16384) >> 15; the signed saturating add is the cap
// at 32767; the rounding shift is (Q + 64) >> 7 without overflow and the unsigned
// saturating narrow is the cap at 255. So the same bytes. The weights are taken from
// the masks again for the shares, rather than kept, since the number of frames has no
// bound here.
#include "blending/averaging_weight_rows.h"

#if defined(ZAZA_AVERAGING_WEIGHTS_NEON)

#include <arm_neon.h>

namespace zaza {
namespace averaging_weight_detail {
namespace {

inline uint8x16_t weightsOf(const unsigned char* mask) {
  return vsubq_u8(vdupq_n_u8(3), vshrq_n_u8(vld1q_u8(mask), 6));
}

inline int16x8_t shareSquare(uint16x8_t w, uint16x8_t recip) {
  const int16x8_t share = vreinterpretq_s16_u16(vminq_u16(vmulq_u16(w, recip), vdupq_n_u16(32767)));
  return vqrdmulhq_s16(share, share);
}

}  // namespace

void weightIndicesNeon(const unsigned char* const* maskRows, unsigned int frames, unsigned int cols,
                       const int16_t* reciprocals, const WeightRowScratch& scratch, unsigned char* indices) {
  unsigned char low[32], high[32];
  for (int k = 0; k < 32; ++k) {
    const auto r = static_cast<uint16_t>(reciprocals[k]);
    low[k] = static_cast<unsigned char>(r & 0xff);
    high[k] = static_cast<unsigned char>(r >> 8);
  }
  const uint8x16x2_t lowTable = {{vld1q_u8(low), vld1q_u8(low + 16)}};
  const uint8x16x2_t highTable = {{vld1q_u8(high), vld1q_u8(high + 16)}};
  unsigned int x = 0;
  for (; x + 16 <= cols; x += 16) {
    uint8x16_t sums = vdupq_n_u8(0);
    for (unsigned int i = 0; i < frames; ++i) sums = vqaddq_u8(sums, weightsOf(maskRows[i] + x));
    const uint8x16_t index = vminq_u8(sums, vdupq_n_u8(31));
    const uint8x16_t recipLow = vqtbl2q_u8(lowTable, index), recipHigh = vqtbl2q_u8(highTable, index);
    const uint16x8_t recipA = vreinterpretq_u16_u8(vzip1q_u8(recipLow, recipHigh));
    const uint16x8_t recipB = vreinterpretq_u16_u8(vzip2q_u8(recipLow, recipHigh));
    int16x8_t squaresA = vdupq_n_s16(0), squaresB = vdupq_n_s16(0);
    for (unsigned int i = 0; i < frames; ++i) {
      const uint8x16_t w = weightsOf(maskRows[i] + x);
      squaresA = vqaddq_s16(squaresA, shareSquare(vmovl_u8(vget_low_u8(w)), recipA));
      squaresB = vqaddq_s16(squaresB, shareSquare(vmovl_high_u8(w), recipB));
    }
    const uint16x8_t vA = vrshrq_n_u16(vreinterpretq_u16_s16(squaresA), 7);
    const uint16x8_t vB = vrshrq_n_u16(vreinterpretq_u16_s16(squaresB), 7);
    vst1q_u8(indices + x, vcombine_u8(vqmovn_u16(vA), vqmovn_u16(vB)));
  }
  weightIndicesReference(maskRows, frames, cols, reciprocals, scratch, indices, x);
}

}  // namespace averaging_weight_detail
}  // namespace zaza

#endif  // ZAZA_AVERAGING_WEIGHTS_NEON
