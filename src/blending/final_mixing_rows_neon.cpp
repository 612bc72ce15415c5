// NEON paths of the final mixing's luma row kernels: the averaging 16 bytes per step
// (vhadd is the truncating mean), the balancing 8 pixels per step from the first
// multiple of 4 at or after colStart, two weight-map values spread over four pixels
// each; the rest by the scalar definitions. Every intermediate of the balancing fits
// 16 unsigned bits (at most 8176), so the same bytes. No step reads a weight-map byte
// past column (colEnd - 1) >> 2.
#include "blending/final_mixing_rows.h"

#if defined(ZAZA_FINAL_MIXING_NEON)

#include <arm_neon.h>

namespace zaza {
namespace final_mixing_detail {

void anchorAverageNeon(unsigned char* dst, const unsigned char* anchor, unsigned int n) {
  unsigned int x = 0;
  for (; x + 16 <= n; x += 16) vst1q_u8(dst + x, vhaddq_u8(vld1q_u8(dst + x), vld1q_u8(anchor + x)));
  anchorAverageReference(dst, anchor, n, x);
}

void balanceLumaNeon(unsigned char* dst, const unsigned char* anchor, const unsigned char* denoised,
                     const unsigned char* weightRow, unsigned int keepWeight, unsigned int mixWeight,
                     unsigned int colStart, unsigned int colEnd) {
  const unsigned int aligned = (colStart + 3) & ~3u;
  if (aligned >= colEnd) {
    balanceLumaReference(dst, anchor, denoised, weightRow, keepWeight, mixWeight, colStart, colEnd);
    return;
  }
  balanceLumaReference(dst, anchor, denoised, weightRow, keepWeight, mixWeight, colStart, aligned);
  unsigned int x = aligned;
  const uint8x8_t mix = vdup_n_u8(static_cast<uint8_t>(mixWeight));
  const uint8x8_t rest = vdup_n_u8(static_cast<uint8_t>(32 - mixWeight));
  const uint16x8_t keep = vdupq_n_u16(static_cast<uint16_t>(keepWeight));
  const uint16x8_t thirtyTwo = vdupq_n_u16(32);
  for (; x + 8 <= colEnd; x += 8) {
    const uint16x8_t t = vmlal_u8(vmull_u8(vld1_u8(denoised + x), mix), vld1_u8(anchor + x), rest);
    const uint16x8_t s = vshrq_n_u16(t, 5);
    const uint16x8_t w = vcombine_u16(vdup_n_u16(weightRow[x >> 2]), vdup_n_u16(weightRow[(x >> 2) + 1]));
    const uint16x8_t a = vminq_u16(vaddq_u16(keep, vshrq_n_u16(vaddq_u16(w, thirtyTwo), 6)), thirtyTwo);
    const uint16x8_t mixed = vmlaq_u16(vmulq_u16(vsubq_u16(thirtyTwo, a), s), a, vmovl_u8(vld1_u8(dst + x)));
    vst1_u8(dst + x, vqmovn_u16(vshrq_n_u16(vaddq_u16(mixed, vdupq_n_u16(16)), 5)));
  }
  balanceLumaReference(dst, anchor, denoised, weightRow, keepWeight, mixWeight, x, colEnd);
}

}  // namespace final_mixing_detail
}  // namespace zaza

#endif  // ZAZA_FINAL_MIXING_NEON
