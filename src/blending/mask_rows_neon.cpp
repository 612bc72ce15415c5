// NEON paths of the mask's byte row kernels, 16 columns per step and the rest by the
// scalar definitions.
#include "blending/mask_rows.h"

#if defined(ZAZA_MASK_ROWS_NEON)

#include <arm_neon.h>

namespace zaza {
namespace mask_rows_detail {

void absDiffNeon(const uint8_t* a, const uint8_t* b, unsigned int width, uint8_t* dst) {
  unsigned int x = 0;
  for (; x + 16 <= width; x += 16) vst1q_u8(dst + x, vabdq_u8(vld1q_u8(a + x), vld1q_u8(b + x)));
  absDiffReference(a + x, b + x, width - x, dst + x);
}

void thresholdNeon(const uint8_t* src, unsigned int width, uint8_t threshold, uint8_t* dst) {
  const uint8x16_t t = vdupq_n_u8(threshold);
  unsigned int x = 0;
  for (; x + 16 <= width; x += 16) vst1q_u8(dst + x, vcgtq_u8(vld1q_u8(src + x), t));
  thresholdReference(src + x, width - x, threshold, dst + x);
}

}  // namespace mask_rows_detail
}  // namespace zaza

#endif  // ZAZA_MASK_ROWS_NEON
