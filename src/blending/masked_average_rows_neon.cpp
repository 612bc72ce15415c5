// NEON path of the masked average's blend: 8 bytes per step, two mask columns'
// values spread over four bytes each, the rest by the scalar definition. The widening
// multiply-accumulate is the 16-bit sum; the saturating rounding doubling
// multiply-high (vqrdmulh) is (2 a b + 32768) >> 16 = (a b + 16384) >> 15 and the
// unsigned saturating narrow is the cap at 255, so the same bytes. No step reads a
// weight or reciprocal past column (n - 1) >> 2.
#include "blending/masked_average_rows.h"

#if defined(ZAZA_MASKED_AVERAGE_NEON)

#include <arm_neon.h>

namespace zaza {
namespace masked_average_detail {

void blendNeon(const unsigned char* const* src, const unsigned char* const* weights, size_t frames, unsigned int n,
               const uint16_t* recip, unsigned char* dst) {
  unsigned int x = 0;
  for (; x + 8 <= n; x += 8) {
    uint16x8_t acc = vdupq_n_u16(0);
    for (size_t i = 0; i < frames; ++i) {
      const uint64_t w0 = weights[i][x >> 2], w1 = weights[i][(x >> 2) + 1];
      const uint8x8_t w = vcreate_u8(0x01010101ull * w0 | (0x01010101ull * w1) << 32);
      acc = vmlal_u8(acc, vld1_u8(src[i] + x), w);
    }
    const int16x8_t r = vcombine_s16(vdup_n_s16(static_cast<int16_t>(recip[x >> 2])),
                                     vdup_n_s16(static_cast<int16_t>(recip[(x >> 2) + 1])));
    vst1_u8(dst + x, vqmovun_s16(vqrdmulhq_s16(vreinterpretq_s16_u16(acc), r)));
  }
  blendReference(src, weights, frames, n, recip, dst, x);
}

}  // namespace masked_average_detail
}  // namespace zaza

#endif  // ZAZA_MASKED_AVERAGE_NEON
