// AVX2 path of the masked average's blend: 16 bytes per step, four mask columns'
// values spread over four bytes each, the rest by the scalar definition. The
// normalisation's rounding multiply-high (pmulhrsw) is ((a * b >> 14) + 1) >> 1, which
// equals (a * b + 16384) >> 15, and the unsigned saturating pack is the cap at 255, so
// the same bytes. No step reads a weight or reciprocal past column (n - 1) >> 2.
#include "blending/masked_average_rows.h"

#if defined(ZAZA_MASKED_AVERAGE_AVX2)

#include <immintrin.h>

#include <cstring>

namespace zaza {
namespace masked_average_detail {

void blendAvx2(const unsigned char* const* src, const unsigned char* const* weights, size_t frames, unsigned int n,
               const uint16_t* recip, unsigned char* dst) {
  const __m256i spreadWeights = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1,  //
                                                 2, -1, 2, -1, 2, -1, 2, -1, 3, -1, 3, -1, 3, -1, 3, -1);
  const __m256i spreadRecips = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3,  //
                                                4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7);
  unsigned int x = 0;
  for (; x + 16 <= n; x += 16) {
    __m256i acc = _mm256_setzero_si256();
    for (size_t i = 0; i < frames; ++i) {
      int32_t w4;
      std::memcpy(&w4, weights[i] + (x >> 2), 4);
      const __m256i w = _mm256_shuffle_epi8(_mm256_set1_epi32(w4), spreadWeights);
      const __m256i s = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src[i] + x)));
      acc = _mm256_add_epi16(acc, _mm256_mullo_epi16(w, s));
    }
    int64_t r4;
    std::memcpy(&r4, recip + (x >> 2), 8);
    const __m256i q = _mm256_mulhrs_epi16(acc, _mm256_shuffle_epi8(_mm256_set1_epi64x(r4), spreadRecips));
    const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), bytes);
  }
  blendReference(src, weights, frames, n, recip, dst, x);
}

}  // namespace masked_average_detail
}  // namespace zaza

#endif  // ZAZA_MASKED_AVERAGE_AVX2
