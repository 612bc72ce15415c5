// NEON paths of the eight-lane layout's per-row kernels: whole vector steps, then the
// rest of the row by the scalar definitions. Interleaving loads and stores (vld4, vst2,
// vst4 of bytes and of byte pairs as 16-bit elements), the widening shift, the
// saturating rounding narrow and the absolute difference are the scalar formulas
// exactly, so the same bytes. No step reads or writes past the elements its kernel
// names.
#include "denoise/layout_rows.h"

#if defined(ZAZA_LAYOUT_NEON)

#include <arm_neon.h>

#include <algorithm>

namespace zaza {
namespace layout_detail {
namespace {

inline const uint16_t* asPairs(const uint8_t* p) { return reinterpret_cast<const uint16_t*>(p); }
inline uint16_t* asPairs(uint8_t* p) { return reinterpret_cast<uint16_t*>(p); }

// Lane kLane of pixels t0 .. t1 - 1 of an eight-lane byte row, 16 pixels per step: the
// de-interleaving load of byte pairs gives pair kLane / 2 of 8 pixels, and the narrow
// keeps its low or high byte.
template <int kLane>
void laneNeon(const uint8_t* row, int t0, int t1, uint8_t* dst) {
  int t = t0;
  for (; t + 16 <= t1; t += 16) {
    const uint16x8_t a = vld4q_u16(asPairs(row + 8 * t)).val[kLane / 2];
    const uint16x8_t b = vld4q_u16(asPairs(row + 8 * t + 64)).val[kLane / 2];
    const uint8x16_t bytes =
        (kLane & 1) ? vcombine_u8(vshrn_n_u16(a, 8), vshrn_n_u16(b, 8)) : vcombine_u8(vmovn_u16(a), vmovn_u16(b));
    vst1q_u8(dst + (t - t0), bytes);
  }
  laneReference(row, kLane, t, t1, dst + (t - t0));
}

void lane(const uint8_t* row, int lane, int t0, int t1, uint8_t* dst) {
  switch (lane) {
    case 0:
      laneNeon<0>(row, t0, t1, dst);
      break;
    case 1:
      laneNeon<1>(row, t0, t1, dst);
      break;
    case 2:
      laneNeon<2>(row, t0, t1, dst);
      break;
    case 3:
      laneNeon<3>(row, t0, t1, dst);
      break;
    case 4:
      laneNeon<4>(row, t0, t1, dst);
      break;
    case 5:
      laneNeon<5>(row, t0, t1, dst);
      break;
    case 6:
      laneNeon<6>(row, t0, t1, dst);
      break;
    default:
      laneNeon<7>(row, t0, t1, dst);
      break;
  }
}

// Byte pair kPair of pixels t0 .. t1 - 1, 8 pixels per step.
template <int kPair>
void pairNeon(const uint8_t* row, int t0, int t1, uint8_t* dst) {
  int t = t0;
  for (; t + 8 <= t1; t += 8) vst1q_u16(asPairs(dst + 2 * (t - t0)), vld4q_u16(asPairs(row + 8 * t)).val[kPair]);
  pairReference(row, kPair, t, t1, dst + 2 * (t - t0));
}

void pair(const uint8_t* row, int pair, int t0, int t1, uint8_t* dst) {
  switch (pair) {
    case 0:
      pairNeon<0>(row, t0, t1, dst);
      break;
    case 1:
      pairNeon<1>(row, t0, t1, dst);
      break;
    case 2:
      pairNeon<2>(row, t0, t1, dst);
      break;
    default:
      pairNeon<3>(row, t0, t1, dst);
      break;
  }
}

}  // namespace

void interleave8Neon(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, const uint8_t* p4,
                     const uint8_t* p5, const uint8_t* p6, const uint8_t* p7, int width, uint8_t* dst) {
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    // Byte pairs (p0 p1), (p2 p3), (p4 p5), (p6 p7) per pixel, then the four-way
    // interleaving store of those pairs.
    const uint8x16_t v0 = vld1q_u8(p0 + x), v1 = vld1q_u8(p1 + x), v2 = vld1q_u8(p2 + x), v3 = vld1q_u8(p3 + x);
    const uint8x16_t v4 = vld1q_u8(p4 + x), v5 = vld1q_u8(p5 + x), v6 = vld1q_u8(p6 + x), v7 = vld1q_u8(p7 + x);
    uint16x8x4_t lo, hi;
    lo.val[0] = vreinterpretq_u16_u8(vzip1q_u8(v0, v1));
    hi.val[0] = vreinterpretq_u16_u8(vzip2q_u8(v0, v1));
    lo.val[1] = vreinterpretq_u16_u8(vzip1q_u8(v2, v3));
    hi.val[1] = vreinterpretq_u16_u8(vzip2q_u8(v2, v3));
    lo.val[2] = vreinterpretq_u16_u8(vzip1q_u8(v4, v5));
    hi.val[2] = vreinterpretq_u16_u8(vzip2q_u8(v4, v5));
    lo.val[3] = vreinterpretq_u16_u8(vzip1q_u8(v6, v7));
    hi.val[3] = vreinterpretq_u16_u8(vzip2q_u8(v6, v7));
    vst4q_u16(asPairs(dst + 8 * x), lo);
    vst4q_u16(asPairs(dst + 8 * x + 64), hi);
  }
  for (; x + 8 <= width; x += 8) {
    uint16x4x4_t v;
    v.val[0] = vreinterpret_u16_u8(vzip1_u8(vld1_u8(p0 + x), vld1_u8(p1 + x)));
    v.val[1] = vreinterpret_u16_u8(vzip1_u8(vld1_u8(p2 + x), vld1_u8(p3 + x)));
    v.val[2] = vreinterpret_u16_u8(vzip1_u8(vld1_u8(p4 + x), vld1_u8(p5 + x)));
    v.val[3] = vreinterpret_u16_u8(vzip1_u8(vld1_u8(p6 + x), vld1_u8(p7 + x)));
    uint16x4x4_t w;
    w.val[0] = vreinterpret_u16_u8(vzip2_u8(vld1_u8(p0 + x), vld1_u8(p1 + x)));
    w.val[1] = vreinterpret_u16_u8(vzip2_u8(vld1_u8(p2 + x), vld1_u8(p3 + x)));
    w.val[2] = vreinterpret_u16_u8(vzip2_u8(vld1_u8(p4 + x), vld1_u8(p5 + x)));
    w.val[3] = vreinterpret_u16_u8(vzip2_u8(vld1_u8(p6 + x), vld1_u8(p7 + x)));
    vst4_u16(asPairs(dst + 8 * x), v);
    vst4_u16(asPairs(dst + 8 * x + 32), w);
  }
  interleave8Reference(p0 + x, p1 + x, p2 + x, p3 + x, p4 + x, p5 + x, p6 + x, p7 + x, width - x, dst + 8 * x);
}

void interleave4PairsNeon(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, int width,
                          uint8_t* dst) {
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    uint16x8x4_t v;
    v.val[0] = vld1q_u16(asPairs(p0 + 2 * x));
    v.val[1] = vld1q_u16(asPairs(p1 + 2 * x));
    v.val[2] = vld1q_u16(asPairs(p2 + 2 * x));
    v.val[3] = vld1q_u16(asPairs(p3 + 2 * x));
    vst4q_u16(asPairs(dst + 8 * x), v);
  }
  interleave4PairsReference(p0 + 2 * x, p1 + 2 * x, p2 + 2 * x, p3 + 2 * x, width - x, dst + 8 * x);
}

void deinterleave8Neon(const uint8_t* row, int base, int q, int o, int e, uint8_t* d0, uint8_t* d1, uint8_t* d2,
                       uint8_t* d3) {
  lane(row, base, 0, q, d0);
  lane(row, base + 1, o, q + o, d1);
  lane(row, base + 2, o, q + o, d2);
  lane(row, base + 3, 2 * o, q + e + 2 * o, d3);
}

void deinterleavePairsNeon(const uint8_t* lanes, int base, int n, int k, uint8_t* left, uint8_t* right, int rightFrom) {
  const int from = std::max(rightFrom, 0);
  pair(lanes, base / 2 + 1, from, n, right + 2 * (from - k));
  pair(lanes, base / 2, 0, n - k, left);
}

void widenBy128Neon(const uint8_t* src, int n, int16_t* dst) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint8x16_t v = vld1q_u8(src + i);
    vst1q_s16(dst + i, vreinterpretq_s16_u16(vshll_n_u8(vget_low_u8(v), 7)));
    vst1q_s16(dst + i + 8, vreinterpretq_s16_u16(vshll_high_n_u8(v, 7)));
  }
  for (; i + 8 <= n; i += 8) vst1q_s16(dst + i, vreinterpretq_s16_u16(vshll_n_u8(vld1_u8(src + i), 7)));
  widenBy128Reference(src + i, n - i, dst + i);
}

void narrowBy128Neon(const int16_t* src, int n, uint8_t* dst) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    vst1q_u8(dst + i, vcombine_u8(vqrshrun_n_s16(vld1q_s16(src + i), 7), vqrshrun_n_s16(vld1q_s16(src + i + 8), 7)));
  }
  for (; i + 8 <= n; i += 8) vst1_u8(dst + i, vqrshrun_n_s16(vld1q_s16(src + i), 7));
  narrowBy128Reference(src + i, n - i, dst + i);
}

void absGradientXNeon(const unsigned char* src, int n, unsigned char* dst) {
  int x = 0;
  // A step reads bytes x .. x + 16 before it writes x .. x + 15, so dst may be src.
  for (; x + 17 <= n; x += 16) vst1q_u8(dst + x, vabdq_u8(vld1q_u8(src + x + 1), vld1q_u8(src + x)));
  absGradientXReference(src + x, n - x, dst + x);
}

void absDiffNeon(const uint8_t* a, const uint8_t* b, int n, uint8_t* dst) {
  int x = 0;
  for (; x + 16 <= n; x += 16) vst1q_u8(dst + x, vabdq_u8(vld1q_u8(a + x), vld1q_u8(b + x)));
  absDiffReference(a + x, b + x, n - x, dst + x);
}

void takeEvenNeon(const uint8_t* src, int n, uint8_t* dst) {
  int x = 0;
  // A step reads source bytes 2x .. 2x + 31; the last one it may read is 2(n - 1).
  for (; x + 17 <= n; x += 16) vst1q_u8(dst + x, vld2q_u8(src + 2 * x).val[0]);
  takeEvenReference(src + 2 * x, n - x, dst + x);
}

void duplicateToPairsNeon(const uint8_t* src, int n, uint8_t* dst) {
  int x = 0;
  for (; x + 16 <= n; x += 16) {
    const uint8x16_t v = vld1q_u8(src + x);
    vst2q_u8(dst + 2 * x, (uint8x16x2_t{{v, v}}));
  }
  duplicateToPairsReference(src + x, n - x, dst + 2 * x);
}

void upsampleMaskNeon(const uint8_t* src, int srcCols, int factor, bool pairs, int n, uint8_t* dst) {
  // Upsampling by 4, and by 2 into pairs, both repeat every source byte four times: 32
  // output bytes from 8 source bytes per step, while those lie before the last column.
  int x = 0;
  if (factor * (pairs ? 2 : 1) == 4) {
    const int bytes = pairs ? 2 * n : n;
    int j = 0;
    for (; j + 32 <= bytes && j / 4 + 8 <= srcCols; j += 32) {
      const uint8x8_t v = vld1_u8(src + j / 4);
      const uint8x8x2_t twice = vzip_u8(v, v);
      const uint8x16_t t = vcombine_u8(twice.val[0], twice.val[1]);
      vst1q_u8(dst + j, vzip1q_u8(t, t));
      vst1q_u8(dst + j + 16, vzip2q_u8(t, t));
    }
    x = pairs ? j / 2 : j;
  }
  upsampleMaskReference(src, srcCols, factor, pairs, n, dst, x);
}

}  // namespace layout_detail
}  // namespace zaza

#endif  // ZAZA_LAYOUT_NEON
