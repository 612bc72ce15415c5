// AVX2 paths of the warp's row kernels: eight columns (two groups of four) per step,
// the same arithmetic as the scalar definitions lane by lane, so the same bytes.
#include "engine/warp_rows.h"

#if defined(ZAZA_WARP_AVX2)

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/arm_reciprocal.h"

namespace zaza {
namespace warp_detail {
namespace {

// The per-group steps are inlined into the row loops, the gathers kept out of them:
// they serve only the groups near the plane's edges or under strong distortion.
#define ZAZA_HOT inline __attribute__((always_inline))
#define ZAZA_COLD __attribute__((noinline))

// One Newton-Raphson refinement w * (2 - w * q). The fused step equals the reciprocal
// step instruction except where that defines infinity times zero as 2 (fma gives NaN)
// and in which NaN comes out; a NaN lane stays NaN in both and samples the same way.
// kZeroOrInfiniteQ false: no q is 0 or infinite, so infinity times zero cannot occur
// and the step is the fused operation alone (the reciprocals form a chain along the
// row, so the step's latency is what a row's reciprocals cost).
template <bool kZeroOrInfiniteQ>
ZAZA_HOT __m128 refine(__m128 w, __m128 q) {
  const __m128 two = _mm_set1_ps(2.0f);
  __m128 s = _mm_fnmadd_ps(w, q, two);
  if (kZeroOrInfiniteQ) {
    const __m128 infTimesZero = _mm_and_ps(_mm_cmp_ps(s, s, _CMP_UNORD_Q), _mm_cmp_ps(w, q, _CMP_ORD_Q));
    s = _mm_blendv_ps(s, two, infTimesZero);
  }
  return _mm_mul_ps(w, s);
}

// The reciprocals of a row's first group: the estimate, lane by lane, refined three times.
template <bool kZeroOrInfiniteQ>
inline __m128 firstReciprocals(__m128 q) {
  alignas(16) float qs[4], ws[4];
  _mm_store_ps(qs, q);
  for (int k = 0; k < 4; ++k) ws[k] = armRecipEstimate(qs[k]);
  __m128 w = _mm_load_ps(ws);
  for (int step = 0; step < 3; ++step) w = refine<kZeroOrInfiniteQ>(w, q);
  return w;
}

// Reciprocals of the group at x (low half) and x + 4 (high half); prev carries the
// last group's values to the next step.
template <bool kZeroOrInfiniteQ>
ZAZA_HOT __m256 groupPairReciprocals(__m256 q, bool first, bool two, __m128& prev) {
  const __m128 qlo = _mm256_castps256_ps128(q);
  const __m128 qhi = _mm256_extractf128_ps(q, 1);
  const __m128 wlo = first ? firstReciprocals<kZeroOrInfiniteQ>(qlo) : refine<kZeroOrInfiniteQ>(prev, qlo);
  const __m128 whi = refine<kZeroOrInfiniteQ>(wlo, qhi);
  prev = two ? whi : wlo;
  return _mm256_set_m128(whi, wlo);
}

// Whether some denominator q = h6 * x + f of columns 0 .. n - 1 may be 0, infinite or
// NaN. The fused q is monotonic in x (the exact value is linear and rounding is
// monotonic), so when both ends are finite and of one strict sign, all of them are.
inline bool zeroOrInfiniteQ(float h6, float f, unsigned int n) {
  if (n == 0) return false;
  const float a = std::fma(h6, 0.0f, f), b = std::fma(h6, static_cast<float>(n - 1), f);
  const bool finite = std::isfinite(a) && std::isfinite(b);
  return !(finite && ((a > 0.0f && b > 0.0f) || (a < 0.0f && b < 0.0f)));
}

// The first lane of v, and its last.
inline int firstLane(__m256i v) { return _mm_cvtsi128_si32(_mm256_castsi256_si128(v)); }
inline int lastLane(__m256i v) { return _mm256_extract_epi32(v, 7); }

// The eight 32-bit lanes of v as 16-bit words (values within the 16-bit range).
inline __m128i words(__m256i v) { return _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)); }

// Lanes' offsets d from a base, all 0 <= d <= maxD; and offsets in rows, all 0 or 1.
inline bool allWithin(__m256i d, int maxD) {
  const __m256i out =
      _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), d), _mm256_cmpgt_epi32(d, _mm256_set1_epi32(maxD)));
  return _mm256_testz_si256(out, out) != 0;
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
  int width, height;
  size_t rowStride;
};

// The pairs (s0, s1) of the eight lanes' upper and lower source rows as two 16-bit
// words per 32-bit lane, from eight gathers of four bytes. Each lane loads the four
// bytes from min(xi, W - 4) in its two rows and shifts its pair down, so no load leaves
// the row; lanes outside load from the plane's start.
ZAZA_COLD void gatherPairs(const LumaPlane& p, __m256i xi, __m256i yi, __m256i inside, __m256i& top, __m256i& bottom) {
  const __m256i col = _mm256_min_epi32(xi, p.lastLoad);
  const __m256i shift = _mm256_and_si256(_mm256_slli_epi32(_mm256_sub_epi32(xi, col), 3), inside);
  const __m256i offset = _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(yi, p.stride), col), inside);
  top = _mm256_i32gather_epi32(reinterpret_cast<const int*>(p.row0), offset, 1);
  bottom = _mm256_i32gather_epi32(reinterpret_cast<const int*>(p.row1), offset, 1);
  const __m256i spread = _mm256_setr_epi8(0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1, 0, -1, 1, -1, 4, -1,
                                          5, -1, 8, -1, 9, -1, 12, -1, 13, -1);
  top = _mm256_shuffle_epi8(_mm256_srlv_epi32(top, shift), spread);
  bottom = _mm256_shuffle_epi8(_mm256_srlv_epi32(bottom, shift), spread);
}

// The same pairs from three 16-byte loads when the eight positions are close, as under
// any mild homography: every lane inside, its column at most 14 right of the first
// lane's (which starts the loads, at least 16 bytes before the row's end), and its row
// the first or last lane's, whichever is lower, or the one below. False otherwise.
ZAZA_HOT bool nearbyPairs(const LumaPlane& p, __m256i xi, __m256i yi, __m256i inside, __m256i& top, __m256i& bottom) {
  if (!_mm256_testc_si256(inside, _mm256_set1_epi32(-1))) return false;
  const int xb = firstLane(xi);
  const int yb = std::min(firstLane(yi), lastLane(yi));
  if (xb + 16 > p.width) return false;
  const __m256i dx = _mm256_sub_epi32(xi, _mm256_set1_epi32(xb));
  const __m256i dy = _mm256_sub_epi32(yi, _mm256_set1_epi32(yb));
  if (!allWithin(dx, 14) || !allWithin(dy, 1)) return false;
  // Rows yb and yb + 1 exist since every lane is inside; yb + 2 only when yb < H - 2,
  // and no lane needs it otherwise.
  const unsigned char* r = p.row0 + static_cast<size_t>(yb) * p.rowStride + static_cast<size_t>(xb);
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + p.rowStride));
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yb + 2 < p.height ? r + 2 * p.rowStride : r));
  const __m128i dxw = words(dx);
  // Byte pairs (dx, dx + 1) per lane.
  const __m128i pick = _mm_add_epi16(_mm_or_si128(dxw, _mm_slli_epi16(dxw, 8)), _mm_set1_epi16(0x0100));
  const __m128i lower = _mm_cmpeq_epi16(words(dy), _mm_set1_epi16(1));
  const __m128i ta = _mm_shuffle_epi8(a, pick), tb = _mm_shuffle_epi8(b, pick), tc = _mm_shuffle_epi8(c, pick);
  top = _mm256_cvtepu8_epi16(_mm_blendv_epi8(ta, tb, lower));
  bottom = _mm256_cvtepu8_epi16(_mm_blendv_epi8(tb, tc, lower));
  return true;
}

// Eight bilinear samples (as 32-bit lanes) at (X, Y); lanes outside give 0.
ZAZA_HOT __m256i lumaSample8(const LumaPlane& p, __m256 X, __m256 Y) {
  const __m256i xi = truncNaNToZero(X);
  const __m256i yi = truncNaNToZero(Y);
  const __m256i inside = _mm256_and_si256(inRange(xi, p.wLimit), inRange(yi, p.hLimit));
  const __m256i fx = fraction256(X);
  const __m256i fy = fraction256(Y);

  __m256i top, bottom;
  if (!nearbyPairs(p, xi, yi, inside, top, bottom)) gatherPairs(p, xi, yi, inside, top, bottom);

  // Each row's pair times the word pair (256 - fx, fx), rounded; then the two rows'
  // results as a word pair times (256 - fy, fy), rounded.
  const __m256i c256 = _mm256_set1_epi32(256), half = _mm256_set1_epi32(128);
  const __m256i xw = _mm256_or_si256(_mm256_sub_epi32(c256, fx), _mm256_slli_epi32(fx, 16));
  const __m256i yw = _mm256_or_si256(_mm256_sub_epi32(c256, fy), _mm256_slli_epi32(fy, 16));
  const __m256i upperRow = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(top, xw), half), 8);
  const __m256i lowerRow = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(bottom, xw), half), 8);
  const __m256i v = _mm256_madd_epi16(_mm256_or_si256(upperRow, _mm256_slli_epi32(lowerRow, 16)), yw);
  return _mm256_and_si256(_mm256_srli_epi32(_mm256_add_epi32(v, half), 8), inside);
}

inline void store4(unsigned char* dst, __m128i v) {
  const uint32_t word = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
  std::memcpy(dst, &word, sizeof word);
}

// Asks for the source bytes a few steps ahead on the row at p: the hardware prefetcher
// alone leaves the rows' loads waiting. A prefetch never faults, so the address may lie
// past the plane (it is formed as an integer).
constexpr uintptr_t kPrefetchAhead = 512;
ZAZA_HOT void prefetchAhead(const unsigned char* p) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + kPrefetchAhead), _MM_HINT_T0);
}

// Two vectors of eight 32-bit lanes as sixteen 16-bit words in lane order (saturated).
ZAZA_HOT __m256i words16(__m256i a, __m256i b) { return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8); }

// (a * (256 - f) + b * f + 128) >> 8 in 16-bit lanes, as a * 256 + (b - a) * f + 128:
// the true value lies within 0 .. 255 * 256 + 128, so arithmetic modulo 2^16 gives it
// exactly though (b - a) * f alone may not fit.
ZAZA_HOT __m256i blend16(__m256i a, __m256i b, __m256i f) {
  const __m256i sum = _mm256_add_epi16(_mm256_slli_epi16(a, 8), _mm256_mullo_epi16(_mm256_sub_epi16(b, a), f));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

// Sixteen bilinear samples at (X0, Y0) and (X1, Y1) in 16-bit lanes, when both halves
// of eight lie close together as nearbyPairs requires (the plane narrower and lower
// than 2^15, so positions fit 16 bits): each half reads its own three 16-byte windows.
// False, writing nothing, otherwise.
ZAZA_HOT bool lumaSample16(const LumaPlane& p, __m256 X0, __m256 Y0, __m256 X1, __m256 Y1, unsigned char* dst) {
  const __m256i xi0 = truncNaNToZero(X0), xi1 = truncNaNToZero(X1);
  const __m256i yi0 = truncNaNToZero(Y0), yi1 = truncNaNToZero(Y1);
  const __m256i inside = words16(_mm256_and_si256(inRange(xi0, p.wLimit), inRange(yi0, p.hLimit)),
                                 _mm256_and_si256(inRange(xi1, p.wLimit), inRange(yi1, p.hLimit)));
  if (!_mm256_testc_si256(inside, _mm256_set1_epi32(-1))) return false;
  const int xb0 = firstLane(xi0), xb1 = firstLane(xi1);
  const int yb0 = std::min(firstLane(yi0), lastLane(yi0)), yb1 = std::min(firstLane(yi1), lastLane(yi1));
  if (xb0 + 16 > p.width || xb1 + 16 > p.width) return false;
  const __m256i dx = _mm256_sub_epi16(words16(xi0, xi1), _mm256_set_m128i(_mm_set1_epi16(static_cast<int16_t>(xb1)),
                                                                          _mm_set1_epi16(static_cast<int16_t>(xb0))));
  const __m256i dy = _mm256_sub_epi16(words16(yi0, yi1), _mm256_set_m128i(_mm_set1_epi16(static_cast<int16_t>(yb1)),
                                                                          _mm_set1_epi16(static_cast<int16_t>(yb0))));
  // 0 <= dx <= 14 and 0 <= dy <= 1, as unsigned words (offsets below 0 wrap high).
  const __m256i near = _mm256_and_si256(_mm256_cmpeq_epi16(_mm256_min_epu16(dx, _mm256_set1_epi16(14)), dx),
                                        _mm256_cmpeq_epi16(_mm256_min_epu16(dy, _mm256_set1_epi16(1)), dy));
  if (!_mm256_testc_si256(near, _mm256_set1_epi32(-1))) return false;

  const size_t s = p.rowStride;
  const unsigned char* r0 = p.row0 + static_cast<size_t>(yb0) * s + static_cast<size_t>(xb0);
  const unsigned char* r1 = p.row0 + static_cast<size_t>(yb1) * s + static_cast<size_t>(xb1);
  const unsigned char* c0 = yb0 + 2 < p.height ? r0 + 2 * s : r0;
  const unsigned char* c1 = yb1 + 2 < p.height ? r1 + 2 * s : r1;
  prefetchAhead(r1);
  prefetchAhead(r1 + s);
  prefetchAhead(c1 == r1 ? r1 : r1 + 2 * s);
  const __m256i a = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(r1), reinterpret_cast<const __m128i*>(r0));
  const __m256i b =
      _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(r1 + s), reinterpret_cast<const __m128i*>(r0 + s));
  const __m256i c = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(c1), reinterpret_cast<const __m128i*>(c0));
  // Per half: the eight left samples' bytes dx, then the eight right ones' dx + 1.
  const __m256i pick = _mm256_packus_epi16(dx, _mm256_add_epi16(dx, _mm256_set1_epi16(1)));
  const __m256i lowerWords = _mm256_cmpeq_epi16(dy, _mm256_set1_epi16(1));
  const __m256i lower = _mm256_packs_epi16(lowerWords, lowerWords);
  const __m256i ta = _mm256_shuffle_epi8(a, pick), tb = _mm256_shuffle_epi8(b, pick), tc = _mm256_shuffle_epi8(c, pick);
  const __m256i top = _mm256_blendv_epi8(ta, tb, lower), bottom = _mm256_blendv_epi8(tb, tc, lower);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i s00 = _mm256_unpacklo_epi8(top, zero), s01 = _mm256_unpackhi_epi8(top, zero);
  const __m256i s10 = _mm256_unpacklo_epi8(bottom, zero), s11 = _mm256_unpackhi_epi8(bottom, zero);

  const __m256i fx = words16(fraction256(X0), fraction256(X1)), fy = words16(fraction256(Y0), fraction256(Y1));
  const __m256i out = blend16(blend16(s00, s01, fx), blend16(s10, s11, fx), fy);
  const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(out, out), 0x08);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(bytes));
  return true;
}

// Eight luma samples at (X, Y) stored as two words of four.
ZAZA_HOT void lumaStore8(const LumaPlane& plane, __m256 X, __m256 Y, bool two, unsigned char* dst) {
  const __m256i out32 = lumaSample8(plane, X, Y);
  const __m256i out8 = _mm256_packus_epi16(_mm256_packus_epi32(out32, out32), out32);
  store4(dst, _mm256_castsi256_si128(out8));
  if (two) store4(dst + 4, _mm256_extracti128_si256(out8, 1));
}

// The luma groups from column x on; returns the first column after them. After a row's
// first group, sixteen columns a step where the plane's positions fit 16 bits.
template <bool kZeroOrInfiniteQ>
unsigned int lumaGroups(const LumaPlane& plane, const float* h, RowTerms terms, unsigned int x, unsigned int dstWidth,
                        unsigned char* dst) {
  const __m256 h0 = _mm256_set1_ps(h[0]), h3 = _mm256_set1_ps(h[3]), h6 = _mm256_set1_ps(h[6]);
  const __m256 dv = _mm256_set1_ps(terms.d), ev = _mm256_set1_ps(terms.e), fv = _mm256_set1_ps(terms.f);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const bool sixteen = plane.width < (1 << 15) && plane.height < (1 << 15);
  __m128 prev = _mm_setzero_ps();
  for (bool first = true; x + 4 <= dstWidth; first = false) {
    if (!first && sixteen && x + 16 <= dstWidth) {
      const __m256 xf0 = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(x)), lanes));
      const __m256 xf1 = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(x + 8)), lanes));
      const __m256 w0 = groupPairReciprocals<kZeroOrInfiniteQ>(_mm256_fmadd_ps(h6, xf0, fv), false, true, prev);
      const __m256 w1 = groupPairReciprocals<kZeroOrInfiniteQ>(_mm256_fmadd_ps(h6, xf1, fv), false, true, prev);
      const __m256 X0 = _mm256_mul_ps(_mm256_fmadd_ps(h0, xf0, dv), w0);
      const __m256 Y0 = _mm256_mul_ps(_mm256_fmadd_ps(h3, xf0, ev), w0);
      const __m256 X1 = _mm256_mul_ps(_mm256_fmadd_ps(h0, xf1, dv), w1);
      const __m256 Y1 = _mm256_mul_ps(_mm256_fmadd_ps(h3, xf1, ev), w1);
      if (!lumaSample16(plane, X0, Y0, X1, Y1, dst + x)) {
        lumaStore8(plane, X0, Y0, true, dst + x);
        lumaStore8(plane, X1, Y1, true, dst + x + 8);
      }
      x += 16;
      continue;
    }
    const bool two = x + 8 <= dstWidth;
    const __m256 xf = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(x)), lanes));
    const __m256 w = groupPairReciprocals<kZeroOrInfiniteQ>(_mm256_fmadd_ps(h6, xf, fv), first, two, prev);
    const __m256 X = _mm256_mul_ps(_mm256_fmadd_ps(h0, xf, dv), w);
    const __m256 Y = _mm256_mul_ps(_mm256_fmadd_ps(h3, xf, ev), w);
    lumaStore8(plane, X, Y, two, dst + x);
    x += two ? 8 : 4;
  }
  return x;
}

struct ChromaPlane {
  const unsigned char* data;
  __m256i pairLimit, rowLimit;  // Cs, Rs
  __m256i stride;
  __m256i lastLoad;  // 2 Cs - 4: the last byte column a 4-byte load may start at
  int pairs, rows;
  size_t rowStride;
};

// The eight pairs as 16-bit words of 32-bit lanes, (128, 128) for lanes outside: four
// bytes from min(2 xi, 2 Cs - 4) per lane, the pair shifted down, so no load leaves the
// row.
ZAZA_COLD __m256i gatherChroma(const ChromaPlane& p, __m256i xi, __m256i yi, __m256i inside) {
  const __m256i byteCol = _mm256_slli_epi32(xi, 1);
  const __m256i col = _mm256_min_epi32(byteCol, p.lastLoad);
  const __m256i shift = _mm256_and_si256(_mm256_slli_epi32(_mm256_sub_epi32(byteCol, col), 3), inside);
  const __m256i offset = _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(yi, p.stride), col), inside);
  __m256i pair = _mm256_i32gather_epi32(reinterpret_cast<const int*>(p.data), offset, 1);
  pair = _mm256_and_si256(_mm256_srlv_epi32(pair, shift), _mm256_set1_epi32(0xFFFF));
  return _mm256_blendv_epi8(_mm256_set1_epi32(0x8080), pair, inside);
}

// The eight pairs, in order, from two 16-byte loads when the positions are close: every
// lane inside, its pair at most 7 right of the first lane's (which starts the loads, at
// least 8 pairs before the row's end), its row the lower of the first and last lanes'
// or the one below. False otherwise.
ZAZA_HOT bool nearbyChroma(const ChromaPlane& p, __m256i xi, __m256i yi, __m256i inside, __m128i& out) {
  if (!_mm256_testc_si256(inside, _mm256_set1_epi32(-1))) return false;
  const int xb = firstLane(xi);
  const int yb = std::min(firstLane(yi), lastLane(yi));
  if (xb + 8 > p.pairs) return false;
  const __m256i dx = _mm256_sub_epi32(xi, _mm256_set1_epi32(xb));
  const __m256i dy = _mm256_sub_epi32(yi, _mm256_set1_epi32(yb));
  if (!allWithin(dx, 7) || !allWithin(dy, 1)) return false;
  // Row yb exists since every lane is inside; yb + 1 only when yb < Rs - 1, and no lane
  // needs it otherwise.
  const unsigned char* r = p.data + static_cast<size_t>(yb) * p.rowStride + 2 * static_cast<size_t>(xb);
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yb + 1 < p.rows ? r + p.rowStride : r));
  const __m128i dxw = _mm_slli_epi16(words(dx), 1);
  // Byte pairs (2 dx, 2 dx + 1) per lane.
  const __m128i pick = _mm_add_epi16(_mm_or_si128(dxw, _mm_slli_epi16(dxw, 8)), _mm_set1_epi16(0x0100));
  const __m128i lower = _mm_cmpeq_epi16(words(dy), _mm_set1_epi16(1));
  out = _mm_blendv_epi8(_mm_shuffle_epi8(a, pick), _mm_shuffle_epi8(b, pick), lower);
  return true;
}

// Sixteen pairs into dst from two pairs of 16-byte windows, when both halves of eight
// lie close together as nearbyChroma requires (the plane's positions fitting 16 bits).
// False, writing nothing, otherwise.
ZAZA_HOT bool nearbyChroma16(const ChromaPlane& p, __m256i xi0, __m256i yi0, __m256i inside0, __m256i xi1, __m256i yi1,
                             __m256i inside1, unsigned char* dst) {
  if (!_mm256_testc_si256(_mm256_and_si256(inside0, inside1), _mm256_set1_epi32(-1))) return false;
  const int xb0 = firstLane(xi0), xb1 = firstLane(xi1);
  const int yb0 = std::min(firstLane(yi0), lastLane(yi0)), yb1 = std::min(firstLane(yi1), lastLane(yi1));
  if (xb0 + 8 > p.pairs || xb1 + 8 > p.pairs) return false;
  const __m256i dx = _mm256_sub_epi16(words16(xi0, xi1), _mm256_set_m128i(_mm_set1_epi16(static_cast<int16_t>(xb1)),
                                                                          _mm_set1_epi16(static_cast<int16_t>(xb0))));
  const __m256i dy = _mm256_sub_epi16(words16(yi0, yi1), _mm256_set_m128i(_mm_set1_epi16(static_cast<int16_t>(yb1)),
                                                                          _mm_set1_epi16(static_cast<int16_t>(yb0))));
  const __m256i near = _mm256_and_si256(_mm256_cmpeq_epi16(_mm256_min_epu16(dx, _mm256_set1_epi16(7)), dx),
                                        _mm256_cmpeq_epi16(_mm256_min_epu16(dy, _mm256_set1_epi16(1)), dy));
  if (!_mm256_testc_si256(near, _mm256_set1_epi32(-1))) return false;
  const size_t s = p.rowStride;
  const unsigned char* r0 = p.data + static_cast<size_t>(yb0) * s + 2 * static_cast<size_t>(xb0);
  const unsigned char* r1 = p.data + static_cast<size_t>(yb1) * s + 2 * static_cast<size_t>(xb1);
  const unsigned char* n0 = yb0 + 1 < p.rows ? r0 + s : r0;
  const unsigned char* n1 = yb1 + 1 < p.rows ? r1 + s : r1;
  prefetchAhead(r1);
  prefetchAhead(n1);
  const __m256i a = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(r1), reinterpret_cast<const __m128i*>(r0));
  const __m256i b = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(n1), reinterpret_cast<const __m128i*>(n0));
  const __m256i dx2 = _mm256_slli_epi16(dx, 1);
  // Byte pairs (2 dx, 2 dx + 1) per lane.
  const __m256i pick = _mm256_add_epi16(_mm256_or_si256(dx2, _mm256_slli_epi16(dx2, 8)), _mm256_set1_epi16(0x0100));
  const __m256i lower = _mm256_cmpeq_epi16(dy, _mm256_set1_epi16(1));
  const __m256i out = _mm256_blendv_epi8(_mm256_shuffle_epi8(a, pick), _mm256_shuffle_epi8(b, pick), lower);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), out);
  return true;
}

// Eight chroma pairs (four when not two) at the positions' lanes.
ZAZA_HOT void chromaStore8(const ChromaPlane& plane, __m256i xi, __m256i yi, __m256i inside, bool two,
                           unsigned char* out) {
  __m128i pairs;
  if (!nearbyChroma(plane, xi, yi, inside, pairs)) {
    const __m256i pair = gatherChroma(plane, xi, yi, inside);
    pairs = _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi32(pair, pair), 0x08));
  }
  if (two) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pairs);
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), pairs);
  }
}

// The chroma groups from pair 0 on; returns the first pair after them. After a row's
// first group, sixteen pairs a step where the plane's positions fit 16 bits.
template <bool kZeroOrInfiniteQ>
unsigned int chromaGroups(const ChromaPlane& plane, const float* h, RowTerms terms, unsigned int dstPairs,
                          unsigned char* dst) {
  const __m256 h0 = _mm256_set1_ps(h[0]), h3 = _mm256_set1_ps(h[3]), h6 = _mm256_set1_ps(h[6]);
  const __m256 dv = _mm256_set1_ps(terms.d), ev = _mm256_set1_ps(terms.e), fv = _mm256_set1_ps(terms.f);
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const bool sixteen = plane.pairs < (1 << 14) && plane.rows < (1 << 15);
  unsigned int x = 0;
  __m128 prev = _mm_setzero_ps();
  for (bool first = true; x + 4 <= dstPairs; first = false) {
    if (!first && sixteen && x + 16 <= dstPairs) {
      const __m256 xf0 = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(x)), lanes));
      const __m256 xf1 = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(x + 8)), lanes));
      const __m256 w0 = groupPairReciprocals<kZeroOrInfiniteQ>(_mm256_fmadd_ps(h6, xf0, fv), false, true, prev);
      const __m256 w1 = groupPairReciprocals<kZeroOrInfiniteQ>(_mm256_fmadd_ps(h6, xf1, fv), false, true, prev);
      const __m256i xi0 = truncNaNToZero(_mm256_fmadd_ps(_mm256_fmadd_ps(h0, xf0, dv), w0, half));
      const __m256i yi0 = truncNaNToZero(_mm256_fmadd_ps(_mm256_fmadd_ps(h3, xf0, ev), w0, half));
      const __m256i xi1 = truncNaNToZero(_mm256_fmadd_ps(_mm256_fmadd_ps(h0, xf1, dv), w1, half));
      const __m256i yi1 = truncNaNToZero(_mm256_fmadd_ps(_mm256_fmadd_ps(h3, xf1, ev), w1, half));
      const __m256i inside0 = _mm256_and_si256(inRange(xi0, plane.pairLimit), inRange(yi0, plane.rowLimit));
      const __m256i inside1 = _mm256_and_si256(inRange(xi1, plane.pairLimit), inRange(yi1, plane.rowLimit));
      unsigned char* out = dst + 2 * static_cast<size_t>(x);
      if (!nearbyChroma16(plane, xi0, yi0, inside0, xi1, yi1, inside1, out)) {
        chromaStore8(plane, xi0, yi0, inside0, true, out);
        chromaStore8(plane, xi1, yi1, inside1, true, out + 16);
      }
      x += 16;
      continue;
    }
    const bool two = x + 8 <= dstPairs;
    const __m256 xf = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(x)), lanes));
    const __m256 w = groupPairReciprocals<kZeroOrInfiniteQ>(_mm256_fmadd_ps(h6, xf, fv), first, two, prev);
    const __m256i xi = truncNaNToZero(_mm256_fmadd_ps(_mm256_fmadd_ps(h0, xf, dv), w, half));
    const __m256i yi = truncNaNToZero(_mm256_fmadd_ps(_mm256_fmadd_ps(h3, xf, ev), w, half));
    const __m256i inside = _mm256_and_si256(inRange(xi, plane.pairLimit), inRange(yi, plane.rowLimit));
    chromaStore8(plane, xi, yi, inside, two, dst + 2 * static_cast<size_t>(x));
    x += two ? 8 : 4;
  }
  return x;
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
                        _mm256_set1_epi32(W - 4),
                        W,
                        H,
                        srcStride};
  const unsigned int x = zeroOrInfiniteQ(h[6], f, dstWidth) ? lumaGroups<true>(plane, h, terms, prefix, dstWidth, dst)
                                                            : lumaGroups<false>(plane, h, terms, prefix, dstWidth, dst);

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
  const ChromaPlane plane{src,
                          _mm256_set1_epi32(static_cast<int>(srcPairs)),
                          _mm256_set1_epi32(static_cast<int>(srcRows)),
                          _mm256_set1_epi32(static_cast<int>(srcStride)),
                          _mm256_set1_epi32(static_cast<int>(2 * srcPairs - 4)),
                          static_cast<int>(srcPairs),
                          static_cast<int>(srcRows),
                          srcStride};
  const unsigned int x = zeroOrInfiniteQ(h[6], terms.f, dstPairs) ? chromaGroups<true>(plane, h, terms, dstPairs, dst)
                                                                  : chromaGroups<false>(plane, h, terms, dstPairs, dst);
  chromaPairsCommon(src, srcPairs, srcRows, srcStride, h, terms.d, terms.e, terms.f, x, dstPairs, dst);
  return dstPairs;
}

}  // namespace warp_detail
}  // namespace zaza

#undef ZAZA_HOT
#undef ZAZA_COLD

#endif  // ZAZA_WARP_AVX2
