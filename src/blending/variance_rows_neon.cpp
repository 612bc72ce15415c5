// NEON paths of the variance classification's row kernels, 8 columns per step and the
// rest by the scalar definitions.
//
// The integral row takes the prefix of 8 differences in two lane shifts per half and
// one carry from the low half to the high one, then adds the running prefix of the
// row; the sums are converted to float once, as in the scalar loop. The classification
// keeps the scalar order of every operation: the four-term sum in float, the square
// divided by -225 in float, the square sums (modulo 2^32, widened to 64 bits and
// converted exactly) and that quotient added in double and divided by 224, rounded to
// float and scaled.
#include "blending/variance_rows.h"

#if defined(ZAZA_VARIANCE_ROWS_NEON)

#include <arm_neon.h>

namespace zaza {
namespace variance_rows_detail {
namespace {

// The inclusive prefix sums of four 32-bit lanes.
inline uint32x4_t prefix4(uint32x4_t x) {
  const uint32x4_t zero = vdupq_n_u32(0);
  x = vaddq_u32(x, vextq_u32(zero, x, 3));
  return vaddq_u32(x, vextq_u32(zero, x, 2));
}

inline float64x2_t lowToDouble(uint32x4_t q) { return vcvtq_f64_u64(vmovl_u32(vget_low_u32(q))); }
inline float64x2_t highToDouble(uint32x4_t q) { return vcvtq_f64_u64(vmovl_high_u32(q)); }

// The scaled window variances of four centres.
inline float32x4_t variances4(const float* sumsTop, const float* sumsBottom, const uint32_t* squaresTop,
                              const uint32_t* squaresBottom, float32x4_t gain) {
  float32x4_t s = vaddq_f32(vld1q_f32(sumsTop), vld1q_f32(sumsBottom + 15));
  s = vsubq_f32(vsubq_f32(s, vld1q_f32(sumsTop + 15)), vld1q_f32(sumsBottom));
  uint32x4_t q = vaddq_u32(vld1q_u32(squaresTop), vld1q_u32(squaresBottom + 15));
  q = vsubq_u32(vsubq_u32(q, vld1q_u32(squaresTop + 15)), vld1q_u32(squaresBottom));
  const float32x4_t t = vdivq_f32(vmulq_f32(s, s), vdupq_n_f32(-225.0f));
  const float64x2_t divisor = vdupq_n_f64(224.0);
  const float64x2_t lo = vdivq_f64(vaddq_f64(lowToDouble(q), vcvt_f64_f32(vget_low_f32(t))), divisor);
  const float64x2_t hi = vdivq_f64(vaddq_f64(highToDouble(q), vcvt_high_f64_f32(t)), divisor);
  return vmulq_f32(vcvt_high_f32_f64(vcvt_f32_f64(lo), hi), gain);
}

}  // namespace

void absDiffIntegralNeon(const uint8_t* frame, const uint8_t* anchor, unsigned int width, const float* sumsAbove,
                         const uint32_t* squaresAbove, float* sums, uint32_t* squares) {
  sums[0] = 0.0f;
  squares[0] = 0;
  uint32x4_t prefix = vdupq_n_u32(0), squarePrefix = vdupq_n_u32(0);
  unsigned int x = 0;
  for (; x + 8 <= width; x += 8) {
    const uint16x8_t d = vmovl_u8(vabd_u8(vld1_u8(frame + x), vld1_u8(anchor + x)));
    const uint32x4_t lo = prefix4(vmovl_u16(vget_low_u16(d)));
    const uint32x4_t hi = vaddq_u32(prefix4(vmovl_high_u16(d)), vdupq_laneq_u32(lo, 3));
    const uint32x4_t sqLo = prefix4(vmull_u16(vget_low_u16(d), vget_low_u16(d)));
    const uint32x4_t sqHi = vaddq_u32(prefix4(vmull_high_u16(d, d)), vdupq_laneq_u32(sqLo, 3));
    const int32x4_t sumLo = vreinterpretq_s32_u32(vaddq_u32(lo, prefix));
    const int32x4_t sumHi = vreinterpretq_s32_u32(vaddq_u32(hi, prefix));
    vst1q_f32(sums + x + 1, vaddq_f32(vld1q_f32(sumsAbove + x + 1), vcvtq_f32_s32(sumLo)));
    vst1q_f32(sums + x + 5, vaddq_f32(vld1q_f32(sumsAbove + x + 5), vcvtq_f32_s32(sumHi)));
    vst1q_u32(squares + x + 1, vaddq_u32(vld1q_u32(squaresAbove + x + 1), vaddq_u32(sqLo, squarePrefix)));
    vst1q_u32(squares + x + 5, vaddq_u32(vld1q_u32(squaresAbove + x + 5), vaddq_u32(sqHi, squarePrefix)));
    // The running prefixes advance by the step's totals, taken apart from them.
    prefix = vaddq_u32(prefix, vdupq_laneq_u32(hi, 3));
    squarePrefix = vaddq_u32(squarePrefix, vdupq_laneq_u32(sqHi, 3));
  }
  absDiffIntegralColumns(frame, anchor, x, width, static_cast<int32_t>(vgetq_lane_u32(prefix, 0)),
                         vgetq_lane_u32(squarePrefix, 0), sumsAbove, squaresAbove, sums, squares);
}

uint32_t classesNeon(const float* sumsTop, const float* sumsBottom, const uint32_t* squaresTop,
                     const uint32_t* squaresBottom, unsigned int count, const WindowVarianceLimits& limits,
                     uint8_t* classes, uint8_t* marker) {
  const float32x4_t gain = vdupq_n_f32(limits.gain), low = vdupq_n_f32(limits.low);
  const float32x4_t high = vdupq_n_f32(limits.high), bound = vdupq_n_f32(limits.bound);
  const uint32x4_t c255 = vdupq_n_u32(255), c128 = vdupq_n_u32(128);
  uint32x4_t counted = vdupq_n_u32(0);
  unsigned int i = 0;
  for (; i + 8 <= count; i += 8) {
    uint32x4_t cls[2], mark[2];
    const uint16x8_t markers = vmovl_u8(vld1_u8(marker + i));
    for (int h = 0; h < 2; ++h) {
      const unsigned int at = i + 4 * static_cast<unsigned int>(h);
      const float32x4_t v = variances4(sumsTop + at, sumsBottom + at, squaresTop + at, squaresBottom + at, gain);
      const uint32x4_t belowLow = vcltq_f32(v, low);
      const uint32x4_t belowHigh = vcltq_f32(v, high);
      const uint32x4_t aboveBound = vcgtq_f32(v, bound);
      cls[h] = vbicq_u32(vbslq_u32(belowHigh, c128, c255), belowLow);
      counted = vsubq_u32(counted, vmvnq_u32(belowLow));  // + 1 where not below low
      const uint32x4_t m = h == 0 ? vmovl_u16(vget_low_u16(markers)) : vmovl_high_u16(markers);
      mark[h] = vbslq_u32(aboveBound, vminq_u32(m, c128), vbicq_u32(m, belowLow));
    }
    vst1_u8(classes + i, vmovn_u16(vcombine_u16(vmovn_u32(cls[0]), vmovn_u32(cls[1]))));
    vst1_u8(marker + i, vmovn_u16(vcombine_u16(vmovn_u32(mark[0]), vmovn_u32(mark[1]))));
  }
  return vaddvq_u32(counted) + classesReference(sumsTop + i, sumsBottom + i, squaresTop + i, squaresBottom + i,
                                                count - i, limits, classes + i, marker + i);
}

}  // namespace variance_rows_detail
}  // namespace zaza

#endif  // ZAZA_VARIANCE_ROWS_NEON
