// NEON paths of the reduction row kernels: the columns before the last one in steps of
// 16 (by 2) or 8 (by 4, and two-channel by 2) outputs, the rest by the scalar
// definitions. Halving adds (vhadd: (a + b) >> 1, vrhadd: (a + b + 1) >> 1) and widening
// pairwise sums are the scalar formulas exactly, so the same bytes. No step reads past
// column 2 * dstWidth - 3 (by 2) or 4 * dstWidth - 5 (by 4).
#include "engine/scale_down_rows.h"

#if defined(ZAZA_SCALE_DOWN_NEON)

#include <arm_neon.h>

namespace zaza {
namespace scale_down_detail {

void by2RowNeon(const unsigned char* row0, const unsigned char* row1, unsigned int srcWidth, unsigned char* dst,
                unsigned int dstWidth) {
  if (dstWidth == 0 || srcWidth == 0) return;
  unsigned int x = 0;
  for (; x + 16 <= dstWidth - 1; x += 16) {
    const uint8x16x2_t a = vld2q_u8(row0 + 2 * x);  // even columns, odd columns
    const uint8x16x2_t b = vld2q_u8(row1 + 2 * x);
    vst1q_u8(dst + x, vrhaddq_u8(vhaddq_u8(a.val[0], a.val[1]), vhaddq_u8(b.val[0], b.val[1])));
  }
  by2RowReference(row0, row1, srcWidth, dst, dstWidth, x);
}

void by4RowNeon(const unsigned char* r0, const unsigned char* r1, const unsigned char* r2, const unsigned char* r3,
                unsigned int srcWidth, unsigned char* dst, unsigned int dstWidth) {
  if (dstWidth == 0 || srcWidth == 0) return;
  unsigned int x = 0;
  for (; x + 8 <= dstWidth - 1; x += 8) {
    const unsigned int c = 4 * x;
    // Column pair sums of the four rows: outputs 0..3 from the first 16 bytes, 4..7 from
    // the next 16.
    uint16x8_t lo = vpaddlq_u8(vld1q_u8(r0 + c)), hi = vpaddlq_u8(vld1q_u8(r0 + c + 16));
    lo = vpadalq_u8(lo, vld1q_u8(r1 + c));
    hi = vpadalq_u8(hi, vld1q_u8(r1 + c + 16));
    lo = vpadalq_u8(lo, vld1q_u8(r2 + c));
    hi = vpadalq_u8(hi, vld1q_u8(r2 + c + 16));
    lo = vpadalq_u8(lo, vld1q_u8(r3 + c));
    hi = vpadalq_u8(hi, vld1q_u8(r3 + c + 16));
    vst1_u8(dst + x, vshrn_n_u16(vpaddq_u16(lo, hi), 4));  // block sums, at most 4080
  }
  by4RowReference(r0, r1, r2, r3, srcWidth, dst, dstWidth, x);
}

void twoChannelBy2RowNeon(const unsigned char* row0, const unsigned char* row1, unsigned int srcPixels,
                          unsigned char* dst, unsigned int n) {
  if (n == 0 || srcPixels == 0) return;
  const unsigned int grouped = twoChannelGrouped(n);
  for (unsigned int x = 0; x < grouped; x += 8) {
    // V and U of the even source pixels, then of the odd ones.
    const uint8x8x4_t a = vld4_u8(row0 + 4 * x);
    const uint8x8x4_t b = vld4_u8(row1 + 4 * x);
    uint8x8x2_t out;
    out.val[0] = vhadd_u8(vhadd_u8(a.val[0], a.val[2]), vhadd_u8(b.val[0], b.val[2]));
    out.val[1] = vhadd_u8(vhadd_u8(a.val[1], a.val[3]), vhadd_u8(b.val[1], b.val[3]));
    vst2_u8(dst + 2 * x, out);
  }
  twoChannelBy2Quarters(row0, row1, srcPixels, dst, n, grouped);
}

}  // namespace scale_down_detail
}  // namespace zaza

#endif  // ZAZA_SCALE_DOWN_NEON
