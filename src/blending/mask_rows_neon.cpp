// NEON paths of the mask's byte row kernels, 16 columns per step and the rest by the
// scalar definitions. The fold looks the curve up in four 64-byte tables; the common
// case computes alpha * max(d, l) in single precision instead of reading the table
// built from the same product, and the pull toward l is one fused multiply-add, both
// converted with FCVTZS (truncation, saturation, not-a-number to 0) and narrowed with
// saturation, as the scalar conversion does. Steps in which no column takes the pull
// skip it.
#include "blending/mask_rows.h"

#if defined(ZAZA_MASK_ROWS_NEON)

#include <arm_neon.h>

namespace zaza {
namespace mask_rows_detail {
namespace {

// Sixteen bytes as four quarters of floats.
inline void toFloats(uint8x16_t v, float32x4_t out[4]) {
  const uint16x8_t lo = vmovl_u8(vget_low_u8(v)), hi = vmovl_high_u8(v);
  out[0] = vcvtq_f32_u32(vmovl_u16(vget_low_u16(lo)));
  out[1] = vcvtq_f32_u32(vmovl_high_u16(lo));
  out[2] = vcvtq_f32_u32(vmovl_u16(vget_low_u16(hi)));
  out[3] = vcvtq_f32_u32(vmovl_high_u16(hi));
}

// trunc of four quarters of floats, saturated to bytes.
inline uint8x16_t truncToBytes(const float32x4_t v[4]) {
  const uint16x8_t lo = vcombine_u16(vqmovun_s32(vcvtq_s32_f32(v[0])), vqmovun_s32(vcvtq_s32_f32(v[1])));
  const uint16x8_t hi = vcombine_u16(vqmovun_s32(vcvtq_s32_f32(v[2])), vqmovun_s32(vcvtq_s32_f32(v[3])));
  return vcombine_u8(vqmovn_u16(lo), vqmovn_u16(hi));
}

}  // namespace

void thresholdNeon(const uint8_t* src, unsigned int width, uint8_t threshold, uint8_t* dst) {
  const uint8x16_t t = vdupq_n_u8(threshold);
  unsigned int x = 0;
  for (; x + 16 <= width; x += 16) vst1q_u8(dst + x, vcgtq_u8(vld1q_u8(src + x), t));
  thresholdReference(src + x, width - x, threshold, dst + x);
}

void motionFoldNeon(const uint8_t* diff, const int8_t* classes, unsigned int width, const uint8_t* lut,
                    const uint8_t* scaled, float alpha, uint8_t* running) {
  uint8x16x4_t curve[4];
  for (int k = 0; k < 4; ++k) curve[k] = vld1q_u8_x4(lut + 64 * k);
  const float32x4_t a = vdupq_n_f32(alpha), rest = vdupq_n_f32(1.0f - alpha);
  const uint8x16_t sixtyFour = vdupq_n_u8(64);
  unsigned int x = 0;
  for (; x + 16 <= width; x += 16) {
    uint8x16_t index = vld1q_u8(diff + x);
    uint8x16_t l = vqtbl4q_u8(curve[0], index);
    for (int k = 1; k < 4; ++k) {
      index = vsubq_u8(index, sixtyFour);  // out of the table's range, and kept, below 64 k
      l = vqtbx4q_u8(l, curve[k], index);
    }
    const int8x16_t c = vld1q_s8(classes + x);
    const uint8x16_t d = vld1q_u8(running + x);
    const uint8x16_t forced = vceqq_s8(c, vdupq_n_s8(-1));
    const uint8x16_t common = vorrq_u8(vcgezq_s8(c), vbicq_u8(vceqzq_u8(l), forced));
    const uint8x16_t above = vcgtq_u8(d, l);

    float32x4_t f[4], g[4];
    toFloats(vmaxq_u8(d, l), f);
    for (int k = 0; k < 4; ++k) f[k] = vmulq_f32(a, f[k]);
    const uint8x16_t scaledMax = truncToBytes(f);

    uint8x16_t other = l;
    if (vmaxvq_u8(vbicq_u8(above, vorrq_u8(common, forced))) != 0) {
      toFloats(l, f);
      toFloats(d, g);
      for (int k = 0; k < 4; ++k) f[k] = vfmaq_f32(vmulq_f32(rest, f[k]), a, g[k]);
      other = vbslq_u8(above, truncToBytes(f), l);
    }
    vst1q_u8(running + x, vorrq_u8(vbslq_u8(common, scaledMax, other), forced));
  }
  motionFoldReference(diff + x, classes + x, width - x, lut, scaled, alpha, running + x);
}

}  // namespace mask_rows_detail
}  // namespace zaza

#endif  // ZAZA_MASK_ROWS_NEON
