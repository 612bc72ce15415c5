// AVX2 path of the noise estimation's row kernel: 32 pixels (8 samples) per step. The
// absolute byte differences of the whole step are formed at once (max - min); masking
// each 32-bit lane to its low byte leaves the 8 sampled ones, which are counted into
// banks 0, 1, 2, 3, 0, 1, 2, 3 like samples j .. j + 7 of the scalar walk (j a multiple
// of 8). The rest of the row by the scalar definition. No load passes byte width - 1.
#include "blending/noise_sample_rows.h"

#if defined(ZAZA_NOISE_SAMPLE_AVX2)

#include <immintrin.h>

namespace zaza {
namespace noise_sample_detail {

void countAvx2(const uint8_t* frame, const uint8_t* reference, int width, int32_t* banks, const uint8_t* aheadFrame,
               const uint8_t* aheadReference) {
  const __m256i lowByte = _mm256_set1_epi32(0xff);
  int32_t* b0 = banks;
  int32_t* b1 = banks + kDifferenceBins;
  int32_t* b2 = banks + 2 * kDifferenceBins;
  int32_t* b3 = banks + 3 * kDifferenceBins;
  int x = 0;
  for (; x + 32 <= width; x += 32) {
    if (aheadFrame != nullptr && (x & 63) == 0) {
      _mm_prefetch(reinterpret_cast<const char*>(aheadFrame + x), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(aheadReference + x), _MM_HINT_T0);
    }
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frame + x));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(reference + x));
    const __m256i d = _mm256_and_si256(_mm256_sub_epi8(_mm256_max_epu8(a, b), _mm256_min_epu8(a, b)), lowByte);
    alignas(32) int32_t s[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(s), d);
    ++b0[s[0]];
    ++b1[s[1]];
    ++b2[s[2]];
    ++b3[s[3]];
    ++b0[s[4]];
    ++b1[s[5]];
    ++b2[s[6]];
    ++b3[s[7]];
  }
  countReference(frame, reference, width, banks, x);
}

}  // namespace noise_sample_detail
}  // namespace zaza

#endif  // ZAZA_NOISE_SAMPLE_AVX2
