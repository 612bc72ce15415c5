// AVX2 paths of the final mixing's luma row kernels: the averaging 32 bytes per step,
// the balancing 16 pixels per step from the first multiple of 4 at or after colStart,
// four weight-map values spread over four pixels each; the rest by the scalar
// definitions. The truncating mean is the rounding pavgb less the dropped low bit, and
// every intermediate of the balancing fits 16 unsigned bits (at most 8176), so the
// same bytes. No step reads a weight-map byte past column (colEnd - 1) >> 2.
#include "blending/final_mixing_rows.h"

#if defined(ZAZA_FINAL_MIXING_AVX2)

#include <immintrin.h>

#include <cstring>

namespace zaza {
namespace final_mixing_detail {
namespace {

inline __m256i widen16(const unsigned char* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

}  // namespace

void anchorAverageAvx2(unsigned char* dst, const unsigned char* anchor, unsigned int n) {
  const __m256i one = _mm256_set1_epi8(1);
  unsigned int x = 0;
  for (; x + 32 <= n; x += 32) {
    __m256i* d = reinterpret_cast<__m256i*>(dst + x);
    const __m256i a = _mm256_loadu_si256(d);
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(anchor + x));
    // (a + b + 1) >> 1 less the half that rounded up.
    const __m256i mean = _mm256_sub_epi8(_mm256_avg_epu8(a, b), _mm256_and_si256(_mm256_xor_si256(a, b), one));
    _mm256_storeu_si256(d, mean);
  }
  anchorAverageReference(dst, anchor, n, x);
}

void balanceLumaAvx2(unsigned char* dst, const unsigned char* anchor, const unsigned char* denoised,
                     const unsigned char* weightRow, unsigned int keepWeight, unsigned int mixWeight,
                     unsigned int colStart, unsigned int colEnd) {
  const unsigned int aligned = (colStart + 3) & ~3u;
  if (aligned >= colEnd) {
    balanceLumaReference(dst, anchor, denoised, weightRow, keepWeight, mixWeight, colStart, colEnd);
    return;
  }
  balanceLumaReference(dst, anchor, denoised, weightRow, keepWeight, mixWeight, colStart, aligned);
  unsigned int x = aligned;
  // Weight bytes 0..3 (in both lanes) as 16-bit values, each four times in a row.
  const __m256i spread = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1,  //
                                          2, -1, 2, -1, 2, -1, 2, -1, 3, -1, 3, -1, 3, -1, 3, -1);
  const __m256i mix = _mm256_set1_epi16(static_cast<short>(mixWeight));
  const __m256i rest = _mm256_set1_epi16(static_cast<short>(32 - mixWeight));
  const __m256i keep = _mm256_set1_epi16(static_cast<short>(keepWeight));
  const __m256i thirtyTwo = _mm256_set1_epi16(32);
  const __m256i sixteen = _mm256_set1_epi16(16);
  for (; x + 16 <= colEnd; x += 16) {
    const __m256i t =
        _mm256_add_epi16(_mm256_mullo_epi16(widen16(denoised + x), mix), _mm256_mullo_epi16(widen16(anchor + x), rest));
    const __m256i s = _mm256_srli_epi16(t, 5);
    int32_t w4;
    std::memcpy(&w4, weightRow + (x >> 2), 4);
    const __m256i w = _mm256_shuffle_epi8(_mm256_set1_epi32(w4), spread);
    const __m256i m = _mm256_srli_epi16(_mm256_add_epi16(w, thirtyTwo), 6);
    const __m256i a = _mm256_min_epu16(_mm256_add_epi16(keep, m), thirtyTwo);
    const __m256i mixed = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(thirtyTwo, a), s),
                                           _mm256_mullo_epi16(a, widen16(dst + x)));
    const __m256i out = _mm256_srli_epi16(_mm256_add_epi16(mixed, sixteen), 5);
    const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), bytes);
  }
  balanceLumaReference(dst, anchor, denoised, weightRow, keepWeight, mixWeight, x, colEnd);
}

}  // namespace final_mixing_detail
}  // namespace zaza

#endif  // ZAZA_FINAL_MIXING_AVX2
