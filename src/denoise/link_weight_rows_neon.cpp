// NEON paths of the link-weight row kernels: the exponents and the squaring 16 bytes
// per step, the table lookup by the engine's vector lookup, the rounding shifts 16
// bytes per step, the rest of each row by the scalar definitions. The saturating add,
// the rounding doubling multiply-high, the rounding shift and the rounding narrow are
// the scalar formulas exactly, so the same bytes.
#include "denoise/link_weight_rows.h"

#if defined(ZAZA_LINK_WEIGHTS_NEON)

#include <arm_neon.h>

#include "engine/segment_lut.h"

namespace zaza {
namespace link_weight_detail {
namespace {

// min(c0 + c1 * g, 65535) of 8 differences: c1 * g is at most 65025, the add saturates.
inline uint16x8_t exponents(uint16x8_t spatial, uint8x8_t g, uint8x8_t range) {
  return vqaddq_u16(spatial, vmull_u8(g, range));
}

// (m * min(t, 32767) + 16384) >> 15, exact: 2 * m * t never reaches the saturation.
inline uint16x8_t masked(uint16x8_t t, const int16_t* mask) {
  const int16x8_t capped = vreinterpretq_s16_u16(vminq_u16(t, vdupq_n_u16(32767)));
  return vreinterpretq_u16_s16(vqrdmulhq_s16(vld1q_s16(mask), capped));
}

inline void storeExponents(uint16x8_t y0, uint16x8_t y1, uint8_t* expInt, uint8_t* expFrac) {
  vst1q_u8(expInt, vcombine_u8(vshrn_n_u16(y0, 8), vshrn_n_u16(y1, 8)));
  vst1q_u8(expFrac, vcombine_u8(vmovn_u16(y0), vmovn_u16(y1)));
}

}  // namespace

void linkWeightsNeon(const uint8_t* grad, unsigned int n, uint16_t c0, uint8_t c1, const int16_t* mask,
                     const uint8_t* lutBase, const int8_t* lutSlope, uint8_t* expInt, uint8_t* expFrac, uint8_t* out) {
  const uint16x8_t spatial = vdupq_n_u16(c0);
  const uint8x8_t range = vdup_n_u8(c1);
  unsigned int i = 0;
  // The exponents of the whole row first: out may be grad.
  if (mask == nullptr) {
    for (; i + 16 <= n; i += 16) {
      const uint8x16_t g = vld1q_u8(grad + i);
      storeExponents(exponents(spatial, vget_low_u8(g), range), exponents(spatial, vget_high_u8(g), range), expInt + i,
                     expFrac + i);
    }
  } else {
    for (; i + 16 <= n; i += 16) {
      const uint8x16_t g = vld1q_u8(grad + i);
      storeExponents(masked(exponents(spatial, vget_low_u8(g), range), mask + i),
                     masked(exponents(spatial, vget_high_u8(g), range), mask + i + 8), expInt + i, expFrac + i);
    }
  }
  exponentsReference(grad, n, c0, c1, mask, expInt, expFrac, i);

  lynLUT8ApproxPerRow(expFrac, n, lutBase, reinterpret_cast<const signed char*>(lutSlope), out);

  // The rounding shift right by s = min(expInt, 10): a rounding shift left by -s, exact
  // at every width.
  i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint8x16_t s = vminq_u8(vld1q_u8(expInt + i), vdupq_n_u8(10));
    vst1q_u8(out + i, vrshlq_u8(vld1q_u8(out + i), vnegq_s8(vreinterpretq_s8_u8(s))));
  }
  roundingShiftsReference(expInt, n, out, i);
}

void squareNeon(uint8_t* weights, unsigned int n) {
  unsigned int i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint8x16_t w = vld1q_u8(weights + i);
    const uint8x8_t s0 = vrshrn_n_u16(vmull_u8(vget_low_u8(w), vget_low_u8(w)), 8);
    const uint8x8_t s1 = vrshrn_n_u16(vmull_high_u8(w, w), 8);
    vst1q_u8(weights + i, vcombine_u8(s0, s1));
  }
  squareReference(weights + i, n - i);
}

}  // namespace link_weight_detail
}  // namespace zaza

#endif  // ZAZA_LINK_WEIGHTS_NEON
