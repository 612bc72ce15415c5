// NEON path of the noise estimation's row kernel: 16 pixels (4 samples) per step. The
// absolute byte differences of the step are formed at once (vabd); the low byte of
// each 32-bit lane is a sample, counted into banks 0 .. 3 like samples j .. j + 3 of
// the scalar walk (j a multiple of 4). The rest of the row by the scalar definition.
// No load passes byte width - 1.
#include "blending/noise_sample_rows.h"

#if defined(ZAZA_NOISE_SAMPLE_NEON)

#include <arm_neon.h>

namespace zaza {
namespace noise_sample_detail {

void countNeon(const uint8_t* frame, const uint8_t* reference, int width, int32_t* banks, const uint8_t* aheadFrame,
               const uint8_t* aheadReference) {
  int32_t* b0 = banks;
  int32_t* b1 = banks + kDifferenceBins;
  int32_t* b2 = banks + 2 * kDifferenceBins;
  int32_t* b3 = banks + 3 * kDifferenceBins;
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    if (aheadFrame != nullptr && (x & 63) == 0) {
      __builtin_prefetch(aheadFrame + x);
      __builtin_prefetch(aheadReference + x);
    }
    const uint32x4_t d = vreinterpretq_u32_u8(vabdq_u8(vld1q_u8(frame + x), vld1q_u8(reference + x)));
    ++b0[vgetq_lane_u32(d, 0) & 0xff];
    ++b1[vgetq_lane_u32(d, 1) & 0xff];
    ++b2[vgetq_lane_u32(d, 2) & 0xff];
    ++b3[vgetq_lane_u32(d, 3) & 0xff];
  }
  countReference(frame, reference, width, banks, x);
}

}  // namespace noise_sample_detail
}  // namespace zaza

#endif  // ZAZA_NOISE_SAMPLE_NEON
