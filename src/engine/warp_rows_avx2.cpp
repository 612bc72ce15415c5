// AVX2 paths of the warp's row kernels: eight columns (two groups of four) per step,
// the same arithmetic as the scalar definitions lane by lane, so the same bytes.
#include "engine/warp_rows.h"

#if defined(ZAZA_WARP_AVX2)

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "engine/arm_reciprocal.h"

namespace zaza {
namespace warp_detail {
namespace {

// One Newton-Raphson refinement w * (2 - w * q). The fused step equals the reciprocal
// step instruction except where that defines infinity times zero as 2 (fma gives NaN)
// and in which NaN comes out; a NaN lane stays NaN in both and samples the same way.
inline __m128 refine(__m128 w, __m128 q) {
  const __m128 two = _mm_set1_ps(2.0f);
  __m128 s = _mm_fnmadd_ps(w, q, two);
  const __m128 infTimesZero = _mm_and_ps(_mm_cmp_ps(s, s, _CMP_UNORD_Q), _mm_cmp_ps(w, q, _CMP_ORD_Q));
  s = _mm_blendv_ps(s, two, infTimesZero);
  return _mm_mul_ps(w, s);
}

// The reciprocals of a row's first group: the estimate, lane by lane, refined three times.
inline __m128 firstReciprocals(__m128 q) {
  alignas(16) float qs[4], ws[4];
  _mm_store_ps(qs, q);
  for (int k = 0; k < 4; ++k) ws[k] = armRecipEstimate(qs[k]);
  __m128 w = _mm_load_ps(ws);
  for (int step = 0; step < 3; ++step) w = refine(w, q);
  return w;
}

// Reciprocals of the group at x (low half) and x + 4 (high half); prev carries the
// last group's values to the next step.
inline __m256 groupPairReciprocals(__m256 q, bool first, bool two, __m128& prev) {
  const __m128 qlo = _mm256_castps256_ps128(q);
  const __m128 qhi = _mm256_extractf128_ps(q, 1);
  const __m128 wlo = first ? firstReciprocals(qlo) : refine(prev, qlo);
  const __m128 whi = refine(wlo, qhi);
  prev = two ? whi : wlo;
  return _mm256_set_m128(whi, wlo);
}

// Truncation toward zero with NaN giving 0. Values beyond the int range come out as
// INT_MIN instead of saturating; every caller treats both as outside the plane.
inline __m256i truncNaNToZero(__m256 v) {
  return _mm256_andnot_si256(_mm256_castps_si256(_mm256_cmp_ps(v, v, _CMP_UNORD_Q)), _mm256_cvttps_epi32(v));
}

// 0 <= v < limit, for limit below 2^31.
inline __m256i inRange(__m256i v, __m256i limit) {
  return _mm256_and_si256(_mm256_cmpgt_epi32(v, _mm256_set1_epi32(-1)), _mm256_cmpgt_epi32(limit, v));
}

// The fraction (v * 256 truncated, negative giving 0) mod 256, for the lanes inside.
inline __m256i fraction256(__m256 v) {
  const __m256i t = _mm256_cvttps_epi32(_mm256_mul_ps(v, _mm256_set1_ps(256.0f)));
  return _mm256_and_si256(_mm256_max_epi32(t, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

struct LumaPlane {
  const unsigned char* row0;  // the plane
  const unsigned char* row1;  // the plane one stride on
  __m256i wLimit, hLimit;     // W - 1, H - 1
  __m256i stride;
  __m256i lastLoad;  // W - 4: the last column a 4-byte load may start at
};

// Eight bilinear samples (as 32-bit lanes) at (X, Y). Each lane loads the four bytes
// from min(xi, W - 4) in its two source rows and shifts its pair down, so no load leaves
// the row; lanes outside load from the plane's start and give 0.
inline __m256i lumaSample8(const LumaPlane& p, __m256 X, __m256 Y) {
  const __m256i xi = truncNaNToZero(X);
  const __m256i yi = truncNaNToZero(Y);
  const __m256i inside = _mm256_and_si256(inRange(xi, p.wLimit), inRange(yi, p.hLimit));
  const __m256i fx = fraction256(X);
  const __m256i fy = fraction256(Y);

  const __m256i col = _mm256_min_epi32(xi, p.lastLoad);
  const __m256i shift = _mm256_and_si256(_mm256_slli_epi32(_mm256_sub_epi32(xi, col), 3), inside);
  const __m256i offset = _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(yi, p.stride), col), inside);
  __m256i top = _mm256_i32gather_epi32(reinterpret_cast<const int*>(p.row0), offset, 1);
  __m256i bottom = _mm256_i32gather_epi32(reinterpret_cast<const int*>(p.row1), offset, 1);
  // The pair (s0, s1) of each lane as two 16-bit words.
  const __m256i spread = _mm256_setr_epi8(0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1, 0, -1, 1, -1, 4, -1,
                                          5, -1, 8, -1, 9, -1, 12, -1, 13, -1);
  top = _mm256_shuffle_epi8(_mm256_srlv_epi32(top, shift), spread);
  bottom = _mm256_shuffle_epi8(_mm256_srlv_epi32(bottom, shift), spread);

  // Weights as word pairs: (255 - fx, fx) times (255 - fy, 255 - fy) and (fy, fy), >> 8.
  const __m256i c255 = _mm256_set1_epi32(255);
  const __m256i cfx = _mm256_sub_epi32(c255, fx);
  const __m256i cfy = _mm256_sub_epi32(c255, fy);
  const __m256i xs = _mm256_or_si256(cfx, _mm256_slli_epi32(fx, 16));
  const __m256i wTop = _mm256_srli_epi16(_mm256_mullo_epi16(xs, _mm256_or_si256(cfy, _mm256_slli_epi32(cfy, 16))), 8);
  const __m256i wBottom = _mm256_srli_epi16(_mm256_mullo_epi16(xs, _mm256_or_si256(fy, _mm256_slli_epi32(fy, 16))), 8);
  const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(top, wTop), _mm256_madd_epi16(bottom, wBottom));
  return _mm256_and_si256(_mm256_srli_epi32(sum, 8), inside);
}

inline void store4(unsigned char* dst, __m128i v) {
  const uint32_t word = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
  std::memcpy(dst, &word, sizeof word);
}

}  // namespace

unsigned int lumaRowAvx2(const unsigned char* src, unsigned int srcWidth, unsigned int srcHeight,
                         unsigned int srcStride, const float* h, unsigned int dstWidth, unsigned int y,
                         unsigned char* dst) {
  // Lanes hold offsets into the plane and positions times 256 in 32 bits.
  const uint64_t planeBytes = static_cast<uint64_t>(srcHeight) * srcStride;
  if (srcWidth < 4 || srcHeight < 2 || srcWidth >= (1u << 23) || srcHeight >= (1u << 23) || srcStride < srcWidth ||
      planeBytes > 0x7FFFFFFFu) {
    return lumaRowReference(src, srcWidth, srcHeight, srcStride, h, dstWidth, y, dst);
  }
  const RowTerms terms = rowTerms(h, y);
  const float d = terms.d, e = terms.e, f = terms.f;
  const int W = static_cast<int>(srcWidth), H = static_cast<int>(srcHeight), S = static_cast<int>(srcStride);

  const unsigned int prefix = lumaPrefix(dst, dstWidth);
  lyn1ChannelWarpPerspectiveBLu8Common(src, h[0], h[3], h[6], d, e, f, 0, static_cast<int>(prefix), W, H, S, dst);

  const LumaPlane plane{src,
                        src + srcStride,
                        _mm256_set1_epi32(W - 1),
                        _mm256_set1_epi32(H - 1),
                        _mm256_set1_epi32(S),
                        _mm256_set1_epi32(W - 4)};
  const __m256 h0 = _mm256_set1_ps(h[0]), h3 = _mm256_set1_ps(h[3]), h6 = _mm256_set1_ps(h[6]);
  const __m256 dv = _mm256_set1_ps(d), ev = _mm256_set1_ps(e), fv = _mm256_set1_ps(f);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);

  unsigned int x = prefix;
  __m128 prev = _mm_setzero_ps();
  for (bool first = true; x + 4 <= dstWidth; first = false) {
    const bool two = x + 8 <= dstWidth;
    const __m256 xf = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(x)), lanes));
    const __m256 w = groupPairReciprocals(_mm256_fmadd_ps(h6, xf, fv), first, two, prev);
    const __m256 X = _mm256_mul_ps(_mm256_fmadd_ps(h0, xf, dv), w);
    const __m256 Y = _mm256_mul_ps(_mm256_fmadd_ps(h3, xf, ev), w);
    const __m256i out32 = lumaSample8(plane, X, Y);
    const __m256i out8 = _mm256_packus_epi16(_mm256_packus_epi32(out32, out32), out32);
    store4(dst + x, _mm256_castsi256_si128(out8));
    if (two) store4(dst + x + 4, _mm256_extracti128_si256(out8, 1));
    x += two ? 8 : 4;
  }

  lyn1ChannelWarpPerspectiveBLu8Common(src, h[0], h[3], h[6], d, e, f, static_cast<int>(x), static_cast<int>(dstWidth),
                                       W, H, S, dst);
  return dstWidth;
}

unsigned int chromaRowAvx2(const unsigned char* src, unsigned int srcPairs, unsigned int srcRows,
                           unsigned int srcStride, const float* h, unsigned int dstPairs, unsigned int r,
                           unsigned char* dst) {
  const uint64_t planeBytes = static_cast<uint64_t>(srcRows) * srcStride;
  if (srcPairs < 2 || srcRows < 1 || srcPairs >= (1u << 22) || srcRows >= (1u << 22) || srcStride < 2 * srcPairs ||
      planeBytes > 0x7FFFFFFFu) {
    return chromaRowReference(src, srcPairs, srcRows, srcStride, h, dstPairs, r, dst);
  }
  const RowTerms terms = rowTerms(h, r);
  const float d = terms.d, e = terms.e, f = terms.f;

  const __m256 h0 = _mm256_set1_ps(h[0]), h3 = _mm256_set1_ps(h[3]), h6 = _mm256_set1_ps(h[6]);
  const __m256 dv = _mm256_set1_ps(d), ev = _mm256_set1_ps(e), fv = _mm256_set1_ps(f);
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i pairLimit = _mm256_set1_epi32(static_cast<int>(srcPairs));
  const __m256i rowLimit = _mm256_set1_epi32(static_cast<int>(srcRows));
  const __m256i stride = _mm256_set1_epi32(static_cast<int>(srcStride));
  const __m256i lastLoad = _mm256_set1_epi32(static_cast<int>(2 * srcPairs - 4));
  const __m256i neutral = _mm256_set1_epi32(0x8080);

  unsigned int x = 0;
  __m128 prev = _mm_setzero_ps();
  for (bool first = true; x + 4 <= dstPairs; first = false) {
    const bool two = x + 8 <= dstPairs;
    const __m256 xf = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(x)), lanes));
    const __m256 w = groupPairReciprocals(_mm256_fmadd_ps(h6, xf, fv), first, two, prev);
    const __m256i xi = truncNaNToZero(_mm256_fmadd_ps(_mm256_fmadd_ps(h0, xf, dv), w, half));
    const __m256i yi = truncNaNToZero(_mm256_fmadd_ps(_mm256_fmadd_ps(h3, xf, ev), w, half));
    const __m256i inside = _mm256_and_si256(inRange(xi, pairLimit), inRange(yi, rowLimit));

    // Four bytes from min(2 xi, 2 Cs - 4), the pair shifted down: no load leaves the row.
    const __m256i byteCol = _mm256_slli_epi32(xi, 1);
    const __m256i col = _mm256_min_epi32(byteCol, lastLoad);
    const __m256i shift = _mm256_and_si256(_mm256_slli_epi32(_mm256_sub_epi32(byteCol, col), 3), inside);
    const __m256i offset = _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(yi, stride), col), inside);
    __m256i pair = _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), offset, 1);
    pair = _mm256_and_si256(_mm256_srlv_epi32(pair, shift), _mm256_set1_epi32(0xFFFF));
    pair = _mm256_blendv_epi8(neutral, pair, inside);

    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(pair, pair), 0x08);
    unsigned char* out = dst + 2 * static_cast<size_t>(x);
    if (two) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(words));
    } else {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(words));
    }
    x += two ? 8 : 4;
  }

  chromaPairsCommon(src, srcPairs, srcRows, srcStride, h, d, e, f, x, dstPairs, dst);
  return dstPairs;
}

}  // namespace warp_detail
}  // namespace zaza

#endif  // ZAZA_WARP_AVX2
