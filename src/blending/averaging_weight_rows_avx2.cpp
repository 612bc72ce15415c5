// AVX2 path of the weight map's row kernel: 32 columns per step, the rest by the scalar
// definition. The mask bytes are shifted, subtracted from 3 and summed with unsigned
// saturation (the cap at 255) as bytes; the sum, held at 31, picks its reciprocal's
// low and high bytes from two 16-entry byte tables each, bit 4 choosing the table.
// The 16-bit steps take the columns in the order of the byte unpacking (0-7 and 16-23,
// then 8-15 and 24-31), which the final pack undoes. The share w * r never exceeds
// 32769, so the low 16 bits of the product and an unsigned minimum give the capped
// share; the rounding multiply-high (pmulhrsw) is (s * s + 16384) >> 15; the signed
// saturating add is the cap at 32767; (Q + 64) >> 7 fits 16 unsigned bits and the
// unsigned saturating pack is the cap at 255. So the same bytes. The weights are taken
// from the masks again for the shares, rather than kept, since the number of frames
// has no bound here.
#include "blending/averaging_weight_rows.h"

#if defined(ZAZA_AVERAGING_WEIGHTS_AVX2)

#include <immintrin.h>

namespace zaza {
namespace averaging_weight_detail {
namespace {

inline __m256i weightsOf(const unsigned char* mask) {
  const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask));
  const __m256i shifted = _mm256_and_si256(_mm256_srli_epi16(m, 6), _mm256_set1_epi8(3));
  return _mm256_sub_epi8(_mm256_set1_epi8(3), shifted);
}

inline __m256i shareSquare(__m256i w, __m256i recip) {
  const __m256i share = _mm256_min_epu16(_mm256_mullo_epi16(w, recip), _mm256_set1_epi16(32767));
  return _mm256_mulhrs_epi16(share, share);
}

}  // namespace

void weightIndicesAvx2(const unsigned char* const* maskRows, unsigned int frames, unsigned int cols,
                       const int16_t* reciprocals, const WeightRowScratch& scratch, unsigned char* indices) {
  alignas(16) unsigned char low[32], high[32];
  for (int k = 0; k < 32; ++k) {
    const auto r = static_cast<uint16_t>(reciprocals[k]);
    low[k] = static_cast<unsigned char>(r & 0xff);
    high[k] = static_cast<unsigned char>(r >> 8);
  }
  const auto table = [](const unsigned char* bytes) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes)));
  };
  const __m256i low0 = table(low), low1 = table(low + 16), high0 = table(high), high1 = table(high + 16);
  const __m256i zero = _mm256_setzero_si256();
  unsigned int x = 0;
  for (; x + 32 <= cols; x += 32) {
    __m256i sums = zero;
    for (unsigned int i = 0; i < frames; ++i) sums = _mm256_adds_epu8(sums, weightsOf(maskRows[i] + x));
    const __m256i index = _mm256_min_epu8(sums, _mm256_set1_epi8(31));
    const __m256i upper = _mm256_slli_epi16(index, 3);  // bit 4 of each byte to bit 7
    const __m256i recipLow =
        _mm256_blendv_epi8(_mm256_shuffle_epi8(low0, index), _mm256_shuffle_epi8(low1, index), upper);
    const __m256i recipHigh =
        _mm256_blendv_epi8(_mm256_shuffle_epi8(high0, index), _mm256_shuffle_epi8(high1, index), upper);
    const __m256i recipA = _mm256_unpacklo_epi8(recipLow, recipHigh);
    const __m256i recipB = _mm256_unpackhi_epi8(recipLow, recipHigh);
    __m256i squaresA = zero, squaresB = zero;
    for (unsigned int i = 0; i < frames; ++i) {
      const __m256i w = weightsOf(maskRows[i] + x);
      squaresA = _mm256_adds_epi16(squaresA, shareSquare(_mm256_unpacklo_epi8(w, zero), recipA));
      squaresB = _mm256_adds_epi16(squaresB, shareSquare(_mm256_unpackhi_epi8(w, zero), recipB));
    }
    const __m256i rounding = _mm256_set1_epi16(64);
    const __m256i vA = _mm256_srli_epi16(_mm256_add_epi16(squaresA, rounding), 7);
    const __m256i vB = _mm256_srli_epi16(_mm256_add_epi16(squaresB, rounding), 7);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(indices + x), _mm256_packus_epi16(vA, vB));
  }
  weightIndicesReference(maskRows, frames, cols, reciprocals, scratch, indices, x);
}

}  // namespace averaging_weight_detail
}  // namespace zaza

#endif  // ZAZA_AVERAGING_WEIGHTS_AVX2
