// AVX2 paths of the variance classification's row kernels, 8 columns per step and the
// rest by the scalar definitions.
//
// The integral row takes the prefix of 8 differences in two in-lane shifts and one
// carry across the 128-bit halves, then adds the running prefix of the row; the sums
// are converted to float once, as in the scalar loop. The classification keeps the
// scalar order of every operation: the four-term sum in float, the square divided by
// -225 in float, the square sums (modulo 2^32) and that quotient added in double and
// divided by 224, rounded to float and scaled. An unsigned 32-bit value converts to
// double exactly as (double)(q ^ 2^31) + 2^31.
#include "blending/variance_rows.h"

#if defined(ZAZA_VARIANCE_ROWS_AVX2)

#include <immintrin.h>

namespace zaza {
namespace variance_rows_detail {
namespace {

inline __m256i load8(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// The inclusive prefix sums of eight 32-bit lanes.
inline __m256i prefix8(__m256i x) {
  x = _mm256_add_epi32(x, _mm256_slli_si256(x, 4));
  x = _mm256_add_epi32(x, _mm256_slli_si256(x, 8));
  // The low half's total, added to every lane of the high half.
  const __m256i lowTotal = _mm256_shuffle_epi32(_mm256_permute2x128_si256(x, x, 0x08), 0xFF);
  return _mm256_add_epi32(x, lowTotal);
}

inline __m256d unsignedToDouble(__m128i q) {
  const __m128i flipped = _mm_xor_si128(q, _mm_set1_epi32(static_cast<int>(0x80000000u)));
  return _mm256_add_pd(_mm256_cvtepi32_pd(flipped), _mm256_set1_pd(2147483648.0));
}

// Eight 32-bit lanes of 0 .. 255 as eight bytes.
inline void store8Bytes(uint8_t* dst, __m256i v) {
  const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(words, words));
}

}  // namespace

void absDiffIntegralAvx2(const uint8_t* frame, const uint8_t* anchor, unsigned int width, const float* sumsAbove,
                         const uint32_t* squaresAbove, float* sums, uint32_t* squares) {
  sums[0] = 0.0f;
  squares[0] = 0;
  const __m256i last = _mm256_set1_epi32(7);
  __m256i prefix = _mm256_setzero_si256(), squarePrefix = _mm256_setzero_si256();
  unsigned int x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m128i f = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(frame + x));
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(anchor + x));
    const __m256i d = _mm256_cvtepu8_epi32(_mm_or_si128(_mm_subs_epu8(f, a), _mm_subs_epu8(a, f)));
    const __m256i step = prefix8(d), squareStep = prefix8(_mm256_mullo_epi32(d, d));
    const __m256 s =
        _mm256_add_ps(_mm256_loadu_ps(sumsAbove + x + 1), _mm256_cvtepi32_ps(_mm256_add_epi32(step, prefix)));
    _mm256_storeu_ps(sums + x + 1, s);
    const __m256i q = _mm256_add_epi32(load8(squaresAbove + x + 1), _mm256_add_epi32(squareStep, squarePrefix));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(squares + x + 1), q);
    // The running prefixes advance by the step's totals, taken apart from them, so that
    // one addition is all that each step waits for.
    prefix = _mm256_add_epi32(prefix, _mm256_permutevar8x32_epi32(step, last));
    squarePrefix = _mm256_add_epi32(squarePrefix, _mm256_permutevar8x32_epi32(squareStep, last));
  }
  absDiffIntegralColumns(frame, anchor, x, width, _mm256_cvtsi256_si32(prefix),
                         static_cast<uint32_t>(_mm256_cvtsi256_si32(squarePrefix)), sumsAbove, squaresAbove, sums,
                         squares);
}

uint32_t classesAvx2(const float* sumsTop, const float* sumsBottom, const uint32_t* squaresTop,
                     const uint32_t* squaresBottom, unsigned int count, const WindowVarianceLimits& limits,
                     uint8_t* classes, uint8_t* marker) {
  const __m256 gain = _mm256_set1_ps(limits.gain), low = _mm256_set1_ps(limits.low);
  const __m256 high = _mm256_set1_ps(limits.high), bound = _mm256_set1_ps(limits.bound);
  const __m256 minus225 = _mm256_set1_ps(-225.0f);
  const __m256d divisor = _mm256_set1_pd(224.0);
  const __m256i c255 = _mm256_set1_epi32(255), c128 = _mm256_set1_epi32(128);
  uint32_t counted = 0;
  unsigned int i = 0;
  for (; i + 8 <= count; i += 8) {
    const unsigned int r = i + 15;
    __m256 s = _mm256_add_ps(_mm256_loadu_ps(sumsTop + i), _mm256_loadu_ps(sumsBottom + r));
    s = _mm256_sub_ps(_mm256_sub_ps(s, _mm256_loadu_ps(sumsTop + r)), _mm256_loadu_ps(sumsBottom + i));
    __m256i q = _mm256_add_epi32(load8(squaresTop + i), load8(squaresBottom + r));
    q = _mm256_sub_epi32(_mm256_sub_epi32(q, load8(squaresTop + r)), load8(squaresBottom + i));
    const __m256 t = _mm256_div_ps(_mm256_mul_ps(s, s), minus225);
    const __m256d lo =
        _mm256_add_pd(unsignedToDouble(_mm256_castsi256_si128(q)), _mm256_cvtps_pd(_mm256_castps256_ps128(t)));
    const __m256d hi =
        _mm256_add_pd(unsignedToDouble(_mm256_extracti128_si256(q, 1)), _mm256_cvtps_pd(_mm256_extractf128_ps(t, 1)));
    const __m256 variance =
        _mm256_set_m128(_mm256_cvtpd_ps(_mm256_div_pd(hi, divisor)), _mm256_cvtpd_ps(_mm256_div_pd(lo, divisor)));
    const __m256 v = _mm256_mul_ps(variance, gain);

    const __m256i belowLow = _mm256_castps_si256(_mm256_cmp_ps(v, low, _CMP_LT_OQ));
    const __m256i belowHigh = _mm256_castps_si256(_mm256_cmp_ps(v, high, _CMP_LT_OQ));
    const __m256i aboveBound = _mm256_castps_si256(_mm256_cmp_ps(v, bound, _CMP_GT_OQ));
    store8Bytes(classes + i, _mm256_andnot_si256(belowLow, _mm256_blendv_epi8(c255, c128, belowHigh)));
    counted += 8u - static_cast<uint32_t>(__builtin_popcount(_mm256_movemask_ps(_mm256_castsi256_ps(belowLow))));

    const __m256i m = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(marker + i)));
    const __m256i kept = _mm256_andnot_si256(belowLow, m);
    store8Bytes(marker + i, _mm256_blendv_epi8(kept, _mm256_min_epu32(m, c128), aboveBound));
  }
  return counted + classesReference(sumsTop + i, sumsBottom + i, squaresTop + i, squaresBottom + i, count - i, limits,
                                    classes + i, marker + i);
}

}  // namespace variance_rows_detail
}  // namespace zaza

#endif  // ZAZA_VARIANCE_ROWS_AVX2
