// AVX2 builds of the mask's byte row kernels, the rest of each row by the scalar
// definitions. The difference and the cut take 16 columns per step: |a - b| as the
// larger of the two saturating differences, src > t as a non-zero saturating
// difference src - t. The fold takes 32: the curve is looked up in 16 rows of 16
// bytes (one byte shuffle per row, kept where the index's high nibble names it); the
// common case computes alpha * max(d, l) in single precision instead of reading the
// table built from the same product, and the pull toward l is one fused multiply-add,
// both truncated with the scalar conversion's ends (not-a-number and values below 0
// give 0, values from 255 up give 255). Steps in which no column takes the pull skip it.
#include "blending/mask_rows.h"

#if defined(ZAZA_MASK_ROWS_AVX2)

#include <immintrin.h>

namespace zaza {
namespace mask_rows_detail {
namespace {

inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// The 256-byte curve as 16 rows of 16 bytes, each row in both 128-bit halves.
struct Curve {
  __m256i rows[16];
  explicit Curve(const uint8_t* lut) {
    for (int k = 0; k < 16; ++k) {
      rows[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lut + 16 * k)));
    }
  }
  __m256i lookup(__m256i index) const {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i low = _mm256_and_si256(index, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(index, 4), nibble);
    __m256i r = _mm256_setzero_si256();
    for (int k = 0; k < 16; ++k) {
      const __m256i mine = _mm256_cmpeq_epi8(high, _mm256_set1_epi8(static_cast<char>(k)));
      r = _mm256_or_si256(r, _mm256_and_si256(_mm256_shuffle_epi8(rows[k], low), mine));
    }
    return r;
  }
};

// Eight bytes, from byte 8 * quarter of v, as floats.
inline __m256 quarterToFloat(__m256i v, int quarter) {
  const __m128i half = quarter < 2 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1);
  return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(quarter % 2 == 0 ? half : _mm_srli_si128(half, 8)));
}

// trunc(v) in 32-bit lanes, from 255 up as 255; NaN and values below 0 end up 0 in the
// packing, which saturates at 0.
inline __m256i truncCapped(__m256 v) {
  const __m256i t = _mm256_min_epi32(_mm256_cvttps_epi32(v), _mm256_set1_epi32(255));
  const __m256 huge = _mm256_cmp_ps(v, _mm256_set1_ps(2147483648.0f), _CMP_GE_OQ);
  return _mm256_blendv_epi8(t, _mm256_set1_epi32(255), _mm256_castps_si256(huge));
}

// Four quarters of eight 32-bit lanes, each at most 255, as 32 bytes in order.
inline __m256i packQuarters(__m256i q0, __m256i q1, __m256i q2, __m256i q3) {
  const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(q0, q1), _mm256_packus_epi32(q2, q3));
  return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

}  // namespace

void thresholdAvx2(const uint8_t* src, unsigned int width, uint8_t threshold, uint8_t* dst) {
  const __m128i t = _mm_set1_epi8(static_cast<char>(threshold));
  const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1);
  unsigned int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i atMost = _mm_cmpeq_epi8(_mm_subs_epu8(load16(src + x), t), zero);
    store16(dst + x, _mm_xor_si128(atMost, ones));
  }
  thresholdReference(src + x, width - x, threshold, dst + x);
}

void motionFoldAvx2(const uint8_t* diff, const int8_t* classes, unsigned int width, const uint8_t* lut,
                    const uint8_t* scaled, float alpha, uint8_t* running) {
  const Curve curve(lut);
  const __m256 a = _mm256_set1_ps(alpha), rest = _mm256_set1_ps(1.0f - alpha);
  const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi8(-1);
  unsigned int x = 0;
  for (; x + 32 <= width; x += 32) {
    const __m256i l = curve.lookup(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(diff + x)));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(classes + x));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(running + x));
    const __m256i forced = _mm256_cmpeq_epi8(c, ones);
    const __m256i common =
        _mm256_or_si256(_mm256_cmpgt_epi8(c, ones), _mm256_andnot_si256(forced, _mm256_cmpeq_epi8(l, zero)));
    const __m256i above = _mm256_xor_si256(_mm256_cmpeq_epi8(_mm256_subs_epu8(d, l), zero), ones);

    const __m256i m = _mm256_max_epu8(d, l);
    __m256i q[4];
    for (int k = 0; k < 4; ++k) q[k] = truncCapped(_mm256_mul_ps(a, quarterToFloat(m, k)));
    const __m256i scaledMax = packQuarters(q[0], q[1], q[2], q[3]);

    __m256i other = l;
    const __m256i pulled = _mm256_andnot_si256(_mm256_or_si256(common, forced), above);
    if (!_mm256_testz_si256(pulled, pulled)) {
      for (int k = 0; k < 4; ++k) {
        const __m256 pull = _mm256_mul_ps(rest, quarterToFloat(l, k));
        q[k] = truncCapped(_mm256_fmadd_ps(a, quarterToFloat(d, k), pull));
      }
      other = _mm256_blendv_epi8(l, packQuarters(q[0], q[1], q[2], q[3]), above);
    }
    const __m256i r = _mm256_or_si256(_mm256_blendv_epi8(other, scaledMax, common), forced);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(running + x), r);
  }
  motionFoldReference(diff + x, classes + x, width - x, lut, scaled, alpha, running + x);
}

}  // namespace mask_rows_detail
}  // namespace zaza

#endif  // ZAZA_MASK_ROWS_AVX2
