// NEON paths of the warp's row kernels: the groups of four columns (luma) or pairs
// (chroma) with the reciprocal estimate and Newton-Raphson step instructions themselves,
// of which the scalar definitions use the portable forms, and the same fused and single
// operations lane by lane, so the same bytes. Where a group's four source positions lie
// close together, as under any mild homography, their samples are looked up in 16-byte
// windows of the source rows; elsewhere they are fetched lane by lane.
#include "engine/warp_rows.h"

#if defined(ZAZA_WARP_NEON)

#include <arm_neon.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zaza {
namespace warp_detail {
namespace {

// Reciprocals of a group's denominators: the estimate refined three times for a row's
// first group, else one refinement of the previous group's values, w * (2 - w * q).
inline float32x4_t groupReciprocals(float32x4_t q, bool first, float32x4_t previous) {
  if (!first) return vmulq_f32(previous, vrecpsq_f32(previous, q));
  float32x4_t w = vrecpeq_f32(q);
  for (int step = 0; step < 3; ++step) w = vmulq_f32(w, vrecpsq_f32(w, q));
  return w;
}

inline float32x4_t columns(unsigned int x) {
  const uint32_t lanes[4] = {0, 1, 2, 3};
  return vcvtq_f32_u32(vaddq_u32(vdupq_n_u32(x), vld1q_u32(lanes)));
}

// The four lanes' offsets from the first lane's column and from the lower of the first
// and last lanes' rows, when every lane is inside, every column offset is within
// 0 .. maxDx and every row offset 0 or 1 (so one window of source rows serves all
// four). False otherwise.
inline bool nearby(uint32x4_t xi, uint32x4_t yi, uint32x4_t inside, uint32_t maxDx, uint32_t& xb, uint32_t& yb,
                   uint32x4_t& dx, uint32x4_t& dy) {
  if (vminvq_u32(inside) == 0) return false;
  xb = vgetq_lane_u32(xi, 0);
  const uint32_t y0 = vgetq_lane_u32(yi, 0), y3 = vgetq_lane_u32(yi, 3);
  yb = y0 < y3 ? y0 : y3;
  // Offsets below 0 wrap to large unsigned values and fail the bounds too.
  dx = vsubq_u32(xi, vdupq_n_u32(xb));
  dy = vsubq_u32(yi, vdupq_n_u32(yb));
  return vmaxvq_u32(dx) <= maxDx && vmaxvq_u32(dy) <= 1;
}

// Table indices for the four lanes from offsets o (below 256): bytes o + first and
// o + second of each lane, as [first of lanes 0..3, second of lanes 0..3].
inline uint8x8_t pickBytes(uint32x4_t o, uint8_t first, uint8_t second) {
  const uint8x8_t narrow = vmovn_u16(vcombine_u16(vmovn_u32(o), vmovn_u32(o)));
  const uint8_t adds[8] = {first, first, first, first, second, second, second, second};
  return vadd_u8(narrow, vld1_u8(adds));
}

// Lane masks of the row offsets widened to the picked bytes' layout.
inline uint8x8_t lowerBytes(uint32x4_t dy) {
  const uint16x4_t lower = vmovn_u32(vceqq_u32(dy, vdupq_n_u32(1)));
  return vmovn_u16(vcombine_u16(lower, lower));
}

}  // namespace

unsigned int lumaRowNeon(const unsigned char* src, unsigned int srcWidth, unsigned int srcHeight,
                         unsigned int srcStride, const float* h, unsigned int dstWidth, unsigned int y,
                         unsigned char* dst) {
  const RowTerms terms = rowTerms(h, y);
  const float d = terms.d, e = terms.e, f = terms.f;
  const int W = static_cast<int>(srcWidth), H = static_cast<int>(srcHeight), S = static_cast<int>(srcStride);

  const unsigned int prefix = lumaPrefix(dst, dstWidth);
  lyn1ChannelWarpPerspectiveBLu8Common(src, h[0], h[3], h[6], d, e, f, 0, static_cast<int>(prefix), W, H, S, dst);

  const uint32x4_t wLimit = vdupq_n_u32(srcWidth > 0 ? srcWidth - 1 : 0);
  const uint32x4_t hLimit = vdupq_n_u32(srcHeight > 0 ? srcHeight - 1 : 0);
  const float32x4_t h0 = vdupq_n_f32(h[0]), h3 = vdupq_n_f32(h[3]), h6 = vdupq_n_f32(h[6]);
  const float32x4_t dv = vdupq_n_f32(d), ev = vdupq_n_f32(e), fv = vdupq_n_f32(f);
  const uint32x4_t c255 = vdupq_n_u32(255);
  const uint16x4_t c256 = vdup_n_u16(256);
  const size_t stride = srcStride;

  float32x4_t w = vdupq_n_f32(0.0f);
  unsigned int x = prefix;
  for (bool first = true; x + 4 <= dstWidth; x += 4, first = false) {
    const float32x4_t xf = columns(x);
    w = groupReciprocals(vfmaq_f32(fv, h6, xf), first, w);
    const float32x4_t X = vmulq_f32(vfmaq_f32(dv, h0, xf), w);
    const float32x4_t Y = vmulq_f32(vfmaq_f32(ev, h3, xf), w);
    // Truncation toward zero, saturating, NaN giving 0; negative fractions give 0.
    const uint32x4_t xi = vreinterpretq_u32_s32(vcvtq_s32_f32(X));
    const uint32x4_t yi = vreinterpretq_u32_s32(vcvtq_s32_f32(Y));
    const uint32x4_t inside = vandq_u32(vcltq_u32(xi, wLimit), vcltq_u32(yi, hLimit));
    const uint16x4_t fx = vmovn_u32(vandq_u32(vcvtq_u32_f32(vmulq_n_f32(X, 256.0f)), c255));
    const uint16x4_t fy = vmovn_u32(vandq_u32(vcvtq_u32_f32(vmulq_n_f32(Y, 256.0f)), c255));

    uint16x4_t v00, v01, v10, v11;
    uint32_t xb, yb;
    uint32x4_t dx, dy;
    if (nearby(xi, yi, inside, 14, xb, yb, dx, dy) && xb + 16 <= srcWidth) {
      // Three 16-byte windows from the first lane's column, in rows yb, yb + 1 and
      // yb + 2 (when it exists: no lane needs it otherwise), each lane's pair looked up.
      const unsigned char* p = src + yb * stride + xb;
      const uint8x16_t a = vld1q_u8(p), b = vld1q_u8(p + stride);
      const uint8x16_t c = vld1q_u8(yb + 2 < srcHeight ? p + 2 * stride : p);
      const uint8x8_t pick = pickBytes(dx, 0, 1), lower = lowerBytes(dy);
      const uint8x8_t ta = vqtbl1_u8(a, pick), tb = vqtbl1_u8(b, pick), tc = vqtbl1_u8(c, pick);
      const uint16x8_t top = vmovl_u8(vbsl_u8(lower, tb, ta));
      const uint16x8_t bottom = vmovl_u8(vbsl_u8(lower, tc, tb));
      v00 = vget_low_u16(top);
      v01 = vget_high_u16(top);
      v10 = vget_low_u16(bottom);
      v11 = vget_high_u16(bottom);
    } else {
      uint32_t xs[4], ys[4], in[4];
      uint16_t s00[4] = {}, s01[4] = {}, s10[4] = {}, s11[4] = {};
      vst1q_u32(xs, xi);
      vst1q_u32(ys, yi);
      vst1q_u32(in, inside);
      for (int k = 0; k < 4; ++k) {
        if (!in[k]) continue;
        const unsigned char* p = src + ys[k] * stride + xs[k];
        s00[k] = p[0];
        s01[k] = p[1];
        s10[k] = p[stride];
        s11[k] = p[stride + 1];
      }
      v00 = vld1_u16(s00);
      v01 = vld1_u16(s01);
      v10 = vld1_u16(s10);
      v11 = vld1_u16(s11);
    }
    // Each row's pair blended by (256 - fx, fx), then the two rows by (256 - fy, fy),
    // each sum (below 2^16) shifted right by 8 with rounding to nearest.
    const uint16x4_t cfx = vsub_u16(c256, fx), cfy = vsub_u16(c256, fy);
    const uint16x4_t upperRow = vrshrn_n_u32(vmlal_u16(vmull_u16(v00, cfx), v01, fx), 8);
    const uint16x4_t lowerRow = vrshrn_n_u32(vmlal_u16(vmull_u16(v10, cfx), v11, fx), 8);
    const uint16x4_t sample = vrshrn_n_u32(vmlal_u16(vmull_u16(upperRow, cfy), lowerRow, fy), 8);
    const uint16x4_t words = vand_u16(sample, vmovn_u32(inside));
    const uint32_t four = vget_lane_u32(vreinterpret_u32_u8(vmovn_u16(vcombine_u16(words, words))), 0);
    std::memcpy(dst + x, &four, sizeof four);
  }

  lyn1ChannelWarpPerspectiveBLu8Common(src, h[0], h[3], h[6], d, e, f, static_cast<int>(x), static_cast<int>(dstWidth),
                                       W, H, S, dst);
  return dstWidth;
}

unsigned int chromaRowNeon(const unsigned char* src, unsigned int srcPairs, unsigned int srcRows,
                           unsigned int srcStride, const float* h, unsigned int dstPairs, unsigned int r,
                           unsigned char* dst) {
  const RowTerms terms = rowTerms(h, r);
  const float d = terms.d, e = terms.e, f = terms.f;

  const uint32x4_t pairLimit = vdupq_n_u32(srcPairs), rowLimit = vdupq_n_u32(srcRows);
  const float32x4_t h0 = vdupq_n_f32(h[0]), h3 = vdupq_n_f32(h[3]), h6 = vdupq_n_f32(h[6]);
  const float32x4_t dv = vdupq_n_f32(d), ev = vdupq_n_f32(e), fv = vdupq_n_f32(f);
  const float32x4_t half = vdupq_n_f32(0.5f);
  const size_t stride = srcStride;

  float32x4_t w = vdupq_n_f32(0.0f);
  unsigned int x = 0;
  for (bool first = true; x + 4 <= dstPairs; x += 4, first = false) {
    const float32x4_t xf = columns(x);
    w = groupReciprocals(vfmaq_f32(fv, h6, xf), first, w);
    const uint32x4_t xi = vreinterpretq_u32_s32(vcvtq_s32_f32(vfmaq_f32(half, vfmaq_f32(dv, h0, xf), w)));
    const uint32x4_t yi = vreinterpretq_u32_s32(vcvtq_s32_f32(vfmaq_f32(half, vfmaq_f32(ev, h3, xf), w)));
    const uint32x4_t inside = vandq_u32(vcltq_u32(xi, pairLimit), vcltq_u32(yi, rowLimit));
    unsigned char* out = dst + 2 * static_cast<size_t>(x);
    uint32_t xb, yb;
    uint32x4_t dx, dy;
    if (nearby(xi, yi, inside, 7, xb, yb, dx, dy) && xb + 8 <= srcPairs) {
      // Two 16-byte windows from the first lane's pair, in rows yb and yb + 1 (when it
      // exists: no lane needs it otherwise), each lane's pair looked up.
      const unsigned char* p = src + yb * stride + 2 * static_cast<size_t>(xb);
      const uint8x16_t a = vld1q_u8(p), b = vld1q_u8(yb + 1 < srcRows ? p + stride : p);
      const uint32x4_t byteCol = vshlq_n_u32(dx, 1);
      // Bytes (2 dx, 2 dx + 1) of each lane, in pair order.
      const uint8x8_t picked = pickBytes(byteCol, 0, 1);
      const uint8x8_t pick = vzip1_u8(picked, vext_u8(picked, picked, 4));
      const uint8x8_t lower = vzip1_u8(lowerBytes(dy), lowerBytes(dy));
      vst1_u8(out, vbsl_u8(lower, vqtbl1_u8(b, pick), vqtbl1_u8(a, pick)));
      continue;
    }
    uint32_t xs[4], ys[4], in[4];
    vst1q_u32(xs, xi);
    vst1q_u32(ys, yi);
    vst1q_u32(in, inside);
    for (int k = 0; k < 4; ++k) {
      if (in[k]) {
        const unsigned char* p = src + ys[k] * stride + 2 * static_cast<size_t>(xs[k]);
        out[2 * k] = p[0];
        out[2 * k + 1] = p[1];
      } else {
        out[2 * k] = 128;
        out[2 * k + 1] = 128;
      }
    }
  }

  chromaPairsCommon(src, srcPairs, srcRows, srcStride, h, d, e, f, x, dstPairs, dst);
  return dstPairs;
}

}  // namespace warp_detail
}  // namespace zaza

#endif  // ZAZA_WARP_NEON
