// AVX2 paths of the eight-lane layout's per-row kernels: whole vector steps, then the
// rest of the row by the scalar definitions. Byte moves, and integer arithmetic that
// matches the scalar formulas exactly, so the same bytes. No step reads or writes past
// the elements its kernel names.
#include "denoise/layout_rows.h"

#if defined(ZAZA_LAYOUT_AVX2)

#include <immintrin.h>

#include <algorithm>

namespace zaza {
namespace layout_detail {
namespace {

inline __m256i load32(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline void store32(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
inline __m128i load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void store16(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
inline __m128i load8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }

// Lane `lane` of pixels t0 .. t1 - 1 of an eight-lane byte row, 32 pixels per step.
// Vector k of a step holds pixels 4k .. 4k + 3, two per 128-bit half; its shuffle puts
// the lane's bytes of its two pixels at bytes 2k, 2k + 1 of each half, and the OR of
// all eight holds pixels {4k, 4k + 1} in the low half and {4k + 2, 4k + 3} in the high
// half as word k.
void laneAvx2(const uint8_t* row, int lane, int t0, int t1, uint8_t* dst) {
  int t = t0;
  if (t1 - t0 >= 32) {
    __m256i pick[8];
    for (int k = 0; k < 8; ++k) {
      alignas(32) int8_t m[32];
      for (int i = 0; i < 32; ++i) {
        const int p = i & 15;
        m[i] = static_cast<int8_t>(p == 2 * k ? lane : p == 2 * k + 1 ? 8 + lane : -128);
      }
      pick[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
    }
    // Words of the low half, then of the high half, interleaved.
    const __m256i words = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,  //
                                           0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    for (; t + 32 <= t1; t += 32) {
      const uint8_t* src = row + 8 * t;
      __m256i acc = _mm256_shuffle_epi8(load32(src), pick[0]);
      for (int k = 1; k < 8; ++k) acc = _mm256_or_si256(acc, _mm256_shuffle_epi8(load32(src + 32 * k), pick[k]));
      store32(dst + (t - t0), _mm256_shuffle_epi8(_mm256_permute4x64_epi64(acc, 0xd8), words));
    }
  }
  laneReference(row, lane, t, t1, dst + (t - t0));
}

// Byte pair `pair` of pixels t0 .. t1 - 1 of an eight-lane byte row, 16 pixels per step:
// vector k's shuffle puts the pairs of its pixels {4k, 4k + 1} (low half) and
// {4k + 2, 4k + 3} (high half) into dword k of each half.
void pairAvx2(const uint8_t* row, int pair, int t0, int t1, uint8_t* dst) {
  int t = t0;
  if (t1 - t0 >= 16) {
    __m256i pick[4];
    for (int k = 0; k < 4; ++k) {
      alignas(32) int8_t m[32];
      for (int i = 0; i < 32; ++i) {
        const int p = (i & 15) - 4 * k;
        m[i] = static_cast<int8_t>(p == 0 || p == 1 ? 2 * pair + p : p == 2 || p == 3 ? 8 + 2 * pair + p - 2 : -128);
      }
      pick[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
    }
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (; t + 16 <= t1; t += 16) {
      const uint8_t* src = row + 8 * t;
      __m256i acc = _mm256_shuffle_epi8(load32(src), pick[0]);
      for (int k = 1; k < 4; ++k) acc = _mm256_or_si256(acc, _mm256_shuffle_epi8(load32(src + 32 * k), pick[k]));
      store32(dst + 2 * (t - t0), _mm256_permutevar8x32_epi32(acc, order));
    }
  }
  pairReference(row, pair, t, t1, dst + 2 * (t - t0));
}

}  // namespace

void interleave8Avx2(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, const uint8_t* p4,
                     const uint8_t* p5, const uint8_t* p6, const uint8_t* p7, int width, uint8_t* dst) {
  int x = 0;
  for (; x + 32 <= width; x += 32) {
    // Three rounds of unpacks; each 128-bit half transposes its 16 pixels (0 .. 15 in the
    // low halves, 16 .. 31 in the high ones).
    const __m256i v0 = load32(p0 + x), v1 = load32(p1 + x), v2 = load32(p2 + x), v3 = load32(p3 + x);
    const __m256i v4 = load32(p4 + x), v5 = load32(p5 + x), v6 = load32(p6 + x), v7 = load32(p7 + x);
    const __m256i a01l = _mm256_unpacklo_epi8(v0, v1), a01h = _mm256_unpackhi_epi8(v0, v1);
    const __m256i a23l = _mm256_unpacklo_epi8(v2, v3), a23h = _mm256_unpackhi_epi8(v2, v3);
    const __m256i a45l = _mm256_unpacklo_epi8(v4, v5), a45h = _mm256_unpackhi_epi8(v4, v5);
    const __m256i a67l = _mm256_unpacklo_epi8(v6, v7), a67h = _mm256_unpackhi_epi8(v6, v7);
    const __m256i b0 = _mm256_unpacklo_epi16(a01l, a23l), b1 = _mm256_unpackhi_epi16(a01l, a23l);
    const __m256i b2 = _mm256_unpacklo_epi16(a01h, a23h), b3 = _mm256_unpackhi_epi16(a01h, a23h);
    const __m256i c0 = _mm256_unpacklo_epi16(a45l, a67l), c1 = _mm256_unpackhi_epi16(a45l, a67l);
    const __m256i c2 = _mm256_unpacklo_epi16(a45h, a67h), c3 = _mm256_unpackhi_epi16(a45h, a67h);
    // Pixels {0, 1 | 16, 17}, {2, 3 | 18, 19}, and so on.
    const __m256i d0 = _mm256_unpacklo_epi32(b0, c0), d1 = _mm256_unpackhi_epi32(b0, c0);
    const __m256i d2 = _mm256_unpacklo_epi32(b1, c1), d3 = _mm256_unpackhi_epi32(b1, c1);
    const __m256i d4 = _mm256_unpacklo_epi32(b2, c2), d5 = _mm256_unpackhi_epi32(b2, c2);
    const __m256i d6 = _mm256_unpacklo_epi32(b3, c3), d7 = _mm256_unpackhi_epi32(b3, c3);
    uint8_t* out = dst + 8 * x;
    store32(out, _mm256_permute2x128_si256(d0, d1, 0x20));
    store32(out + 32, _mm256_permute2x128_si256(d2, d3, 0x20));
    store32(out + 64, _mm256_permute2x128_si256(d4, d5, 0x20));
    store32(out + 96, _mm256_permute2x128_si256(d6, d7, 0x20));
    store32(out + 128, _mm256_permute2x128_si256(d0, d1, 0x31));
    store32(out + 160, _mm256_permute2x128_si256(d2, d3, 0x31));
    store32(out + 192, _mm256_permute2x128_si256(d4, d5, 0x31));
    store32(out + 224, _mm256_permute2x128_si256(d6, d7, 0x31));
  }
  for (; x + 8 <= width; x += 8) {
    // The same three rounds on 8 pixels in 128-bit vectors.
    const __m128i a01 = _mm_unpacklo_epi8(load8(p0 + x), load8(p1 + x));
    const __m128i a23 = _mm_unpacklo_epi8(load8(p2 + x), load8(p3 + x));
    const __m128i a45 = _mm_unpacklo_epi8(load8(p4 + x), load8(p5 + x));
    const __m128i a67 = _mm_unpacklo_epi8(load8(p6 + x), load8(p7 + x));
    const __m128i b0 = _mm_unpacklo_epi16(a01, a23), b1 = _mm_unpackhi_epi16(a01, a23);
    const __m128i c0 = _mm_unpacklo_epi16(a45, a67), c1 = _mm_unpackhi_epi16(a45, a67);
    uint8_t* out = dst + 8 * x;
    store16(out, _mm_unpacklo_epi32(b0, c0));
    store16(out + 16, _mm_unpackhi_epi32(b0, c0));
    store16(out + 32, _mm_unpacklo_epi32(b1, c1));
    store16(out + 48, _mm_unpackhi_epi32(b1, c1));
  }
  interleave8Reference(p0 + x, p1 + x, p2 + x, p3 + x, p4 + x, p5 + x, p6 + x, p7 + x, width - x, dst + 8 * x);
}

void interleave4PairsAvx2(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, int width,
                          uint8_t* dst) {
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    // Pairs as words: two rounds of unpacks per 128-bit half (pixels 0 .. 7 low, 8 .. 15
    // high).
    const __m256i v0 = load32(p0 + 2 * x), v1 = load32(p1 + 2 * x);
    const __m256i v2 = load32(p2 + 2 * x), v3 = load32(p3 + 2 * x);
    const __m256i a01l = _mm256_unpacklo_epi16(v0, v1), a01h = _mm256_unpackhi_epi16(v0, v1);
    const __m256i a23l = _mm256_unpacklo_epi16(v2, v3), a23h = _mm256_unpackhi_epi16(v2, v3);
    // Pixels {0, 1 | 8, 9}, {2, 3 | 10, 11}, {4, 5 | 12, 13}, {6, 7 | 14, 15}.
    const __m256i b0 = _mm256_unpacklo_epi32(a01l, a23l), b1 = _mm256_unpackhi_epi32(a01l, a23l);
    const __m256i b2 = _mm256_unpacklo_epi32(a01h, a23h), b3 = _mm256_unpackhi_epi32(a01h, a23h);
    uint8_t* out = dst + 8 * x;
    store32(out, _mm256_permute2x128_si256(b0, b1, 0x20));
    store32(out + 32, _mm256_permute2x128_si256(b2, b3, 0x20));
    store32(out + 64, _mm256_permute2x128_si256(b0, b1, 0x31));
    store32(out + 96, _mm256_permute2x128_si256(b2, b3, 0x31));
  }
  interleave4PairsReference(p0 + 2 * x, p1 + 2 * x, p2 + 2 * x, p3 + 2 * x, width - x, dst + 8 * x);
}

void deinterleave8Avx2(const uint8_t* row, int base, int q, int o, int e, uint8_t* d0, uint8_t* d1, uint8_t* d2,
                       uint8_t* d3) {
  laneAvx2(row, base, 0, q, d0);
  laneAvx2(row, base + 1, o, q + o, d1);
  laneAvx2(row, base + 2, o, q + o, d2);
  laneAvx2(row, base + 3, 2 * o, q + e + 2 * o, d3);
}

void deinterleavePairsAvx2(const uint8_t* lanes, int base, int n, int k, uint8_t* left, uint8_t* right, int rightFrom) {
  const int from = std::max(rightFrom, 0);
  pairAvx2(lanes, base / 2 + 1, from, n, right + 2 * (from - k));
  pairAvx2(lanes, base / 2, 0, n - k, left);
}

void widenBy128Avx2(const uint8_t* src, int n, int16_t* dst) {
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i lo = _mm256_slli_epi16(_mm256_cvtepu8_epi16(load16(src + i)), 7);
    const __m256i hi = _mm256_slli_epi16(_mm256_cvtepu8_epi16(load16(src + i + 16)), 7);
    store32(dst + i, lo);
    store32(dst + i + 16, hi);
  }
  for (; i + 8 <= n; i += 8) store16(dst + i, _mm_slli_epi16(_mm_cvtepu8_epi16(load8(src + i)), 7));
  widenBy128Reference(src + i, n - i, dst + i);
}

void narrowBy128Avx2(const int16_t* src, int n, uint8_t* dst) {
  // (v + 64) >> 7 as the rounding multiply-high (v * 256 + 2^14) >> 15, which cannot
  // overflow, then the saturating pack.
  const __m256i scale = _mm256_set1_epi16(256);
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i lo = _mm256_mulhrs_epi16(load32(src + i), scale);
    const __m256i hi = _mm256_mulhrs_epi16(load32(src + i + 16), scale);
    store32(dst + i, _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xd8));
  }
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_mulhrs_epi16(load16(src + i), _mm256_castsi256_si128(scale));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(v, v));
  }
  narrowBy128Reference(src + i, n - i, dst + i);
}

namespace {
inline __m256i absDiff32(__m256i a, __m256i b) {
  return _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
}
}  // namespace

void absGradientXAvx2(const unsigned char* src, int n, unsigned char* dst) {
  int x = 0;
  // A step reads bytes x .. x + 32 before it writes x .. x + 31, so dst may be src.
  for (; x + 33 <= n; x += 32) store32(dst + x, absDiff32(load32(src + x + 1), load32(src + x)));
  absGradientXReference(src + x, n - x, dst + x);
}

void absDiffAvx2(const uint8_t* a, const uint8_t* b, int n, uint8_t* dst) {
  int x = 0;
  for (; x + 32 <= n; x += 32) store32(dst + x, absDiff32(load32(a + x), load32(b + x)));
  absDiffReference(a + x, b + x, n - x, dst + x);
}

void takeEvenAvx2(const uint8_t* src, int n, uint8_t* dst) {
  const __m256i even = _mm256_set1_epi16(0xff);
  int x = 0;
  // A step reads source bytes 2x .. 2x + 63; the last one it may read is 2(n - 1).
  for (; x + 33 <= n; x += 32) {
    const __m256i a = _mm256_and_si256(load32(src + 2 * x), even);
    const __m256i b = _mm256_and_si256(load32(src + 2 * x + 32), even);
    store32(dst + x, _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xd8));
  }
  takeEvenReference(src + 2 * x, n - x, dst + x);
}

void duplicateToPairsAvx2(const uint8_t* src, int n, uint8_t* dst) {
  int x = 0;
  for (; x + 32 <= n; x += 32) {
    const __m256i v = load32(src + x);
    // Samples {0 .. 7 | 16 .. 23} and {8 .. 15 | 24 .. 31}, each twice.
    const __m256i lo = _mm256_unpacklo_epi8(v, v), hi = _mm256_unpackhi_epi8(v, v);
    store32(dst + 2 * x, _mm256_permute2x128_si256(lo, hi, 0x20));
    store32(dst + 2 * x + 32, _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  duplicateToPairsReference(src + x, n - x, dst + 2 * x);
}

void upsampleMaskAvx2(const uint8_t* src, int srcCols, int factor, bool pairs, int n, uint8_t* dst) {
  // Upsampling by 4, and by 2 into pairs, both repeat every source byte four times: 32
  // output bytes from 8 source bytes per step, while those lie before the last column.
  int x = 0;
  if (factor * (pairs ? 2 : 1) == 4) {
    const int bytes = pairs ? 2 * n : n;
    const __m256i fourTimes = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,  //
                                               4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    int j = 0;
    for (; j + 32 <= bytes && j / 4 + 8 <= srcCols; j += 32) {
      const __m256i v = _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + j / 4)));
      store32(dst + j, _mm256_shuffle_epi8(v, fourTimes));
    }
    x = pairs ? j / 2 : j;
  }
  upsampleMaskReference(src, srcCols, factor, pairs, n, dst, x);
}

}  // namespace layout_detail
}  // namespace zaza

#endif  // ZAZA_LAYOUT_AVX2
