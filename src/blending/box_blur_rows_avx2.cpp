// AVX2 paths of the box blur's row kernels, 8 columns per step and the rest by the
// scalar definitions. The column sums take the prefix of 8 source bytes in two in-lane
// shifts and one carry across the 128-bit halves, plus the running prefix. The scaling narrows the saturated sums to 16
// bits and uses the rounding multiply-high (q * mult + 2^14) >> 15, which equals (2 * q * mult + 2^15) >> 16, then
// narrows with unsigned saturation: the scalar formula exactly.
#include "blending/box_blur_rows.h"

#if defined(ZAZA_BOX_BLUR_AVX2)

#include <immintrin.h>

namespace zaza {
namespace box_blur_detail {
namespace {

inline __m256i load8(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

template <bool kPlusB, bool kMinusB>
unsigned int windowSumsSteps(const uint32_t* plusA, const uint32_t* minusA, const uint32_t* plusB,
                             const uint32_t* minusB, unsigned int width, uint32_t* sums) {
  unsigned int j = 0;
  for (; j + 8 <= width; j += 8) {
    __m256i s = _mm256_sub_epi32(load8(plusA + j), load8(minusA + j));
    if (kPlusB) s = _mm256_add_epi32(s, load8(plusB + j));
    if (kMinusB) s = _mm256_sub_epi32(s, load8(minusB + j));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + j), s);
  }
  return j;
}

// The inclusive prefix sums of eight 32-bit lanes.
inline __m256i prefix8(__m256i x) {
  x = _mm256_add_epi32(x, _mm256_slli_si256(x, 4));
  x = _mm256_add_epi32(x, _mm256_slli_si256(x, 8));
  return _mm256_add_epi32(x, _mm256_shuffle_epi32(_mm256_permute2x128_si256(x, x, 0x08), 0xFF));
}

}  // namespace

void columnSumsAvx2(const uint8_t* src, unsigned int width, uint32_t* colSums) {
  const __m256i last = _mm256_set1_epi32(7);
  __m256i prefix = _mm256_setzero_si256();
  unsigned int x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i s = prefix8(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + x))));
    const __m256i sums = _mm256_add_epi32(s, prefix);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(colSums + x), _mm256_add_epi32(load8(colSums + x), sums));
    // The running prefix advances by the step's total, taken apart from it, so that one
    // addition is all that each step waits for.
    prefix = _mm256_add_epi32(prefix, _mm256_permutevar8x32_epi32(s, last));
  }
  columnSumsReference(src, x, width, static_cast<uint32_t>(_mm256_cvtsi256_si32(prefix)), colSums);
}

void windowSumsAvx2(const uint32_t* plusA, const uint32_t* minusA, const uint32_t* plusB, const uint32_t* minusB,
                    unsigned int width, uint32_t* sums) {
  unsigned int j;
  if (plusB && minusB) {
    j = windowSumsSteps<true, true>(plusA, minusA, plusB, minusB, width, sums);
  } else if (plusB) {
    j = windowSumsSteps<true, false>(plusA, minusA, plusB, minusB, width, sums);
  } else if (minusB) {
    j = windowSumsSteps<false, true>(plusA, minusA, plusB, minusB, width, sums);
  } else {
    j = windowSumsSteps<false, false>(plusA, minusA, plusB, minusB, width, sums);
  }
  windowSumsReference(plusA + j, minusA + j, plusB ? plusB + j : nullptr, minusB ? minusB + j : nullptr, width - j,
                      sums + j);
}

void scaleAvx2(const uint32_t* sums, unsigned int width, int shift, int16_t mult, uint8_t* dst) {
  const __m128i count = _mm_cvtsi32_si128(shift);
  const __m256i cap = _mm256_set1_epi32(32767);
  const __m128i factor = _mm_set1_epi16(mult);
  unsigned int j = 0;
  for (; j + 8 <= width; j += 8) {
    const __m256i q = _mm256_min_epu32(_mm256_srl_epi32(load8(sums + j), count), cap);
    const __m128i q16 = _mm_packus_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
    const __m128i v = _mm_mulhrs_epi16(q16, factor);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + j), _mm_packus_epi16(v, v));
  }
  scaleReference(sums + j, width - j, shift, mult, dst + j);
}

}  // namespace box_blur_detail
}  // namespace zaza

#endif  // ZAZA_BOX_BLUR_AVX2
