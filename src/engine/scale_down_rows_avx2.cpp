// AVX2 paths of the reduction row kernels: the columns before the last one in steps of
// 16 (by 2) or 8 (by 4) outputs, the rest by the scalar definitions. Integer arithmetic
// throughout, so the same bytes as the scalar definitions. No step reads past column
// 2 * dstWidth - 3 (by 2) or 4 * dstWidth - 5 (by 4).
#include "engine/scale_down_rows.h"

#if defined(ZAZA_SCALE_DOWN_AVX2)

#include <immintrin.h>

namespace zaza {
namespace scale_down_detail {
namespace {

inline __m256i load32(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// Sums of adjacent byte pairs as 16 words.
inline __m256i pairSums(__m256i v) { return _mm256_maddubs_epi16(v, _mm256_set1_epi8(1)); }

}  // namespace

void by2RowAvx2(const unsigned char* row0, const unsigned char* row1, unsigned int srcWidth, unsigned char* dst,
                unsigned int dstWidth) {
  if (dstWidth == 0 || srcWidth == 0) return;
  unsigned int x = 0;
  for (; x + 16 <= dstWidth - 1; x += 16) {
    const __m256i h0 = _mm256_srli_epi16(pairSums(load32(row0 + 2 * x)), 1);
    const __m256i h1 = _mm256_srli_epi16(pairSums(load32(row1 + 2 * x)), 1);
    const __m256i mean = _mm256_avg_epu16(h0, h1);  // (h0 + h1 + 1) >> 1
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(mean, mean), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm256_castsi256_si128(bytes));
  }
  by2RowReference(row0, row1, srcWidth, dst, dstWidth, x);
}

void by4RowAvx2(const unsigned char* r0, const unsigned char* r1, const unsigned char* r2, const unsigned char* r3,
                unsigned int srcWidth, unsigned char* dst, unsigned int dstWidth) {
  if (dstWidth == 0 || srcWidth == 0) return;
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i gather = _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
  unsigned int x = 0;
  for (; x + 8 <= dstWidth - 1; x += 8) {
    const unsigned int c = 4 * x;
    __m256i sum = _mm256_add_epi16(pairSums(load32(r0 + c)), pairSums(load32(r1 + c)));
    sum = _mm256_add_epi16(sum, _mm256_add_epi16(pairSums(load32(r2 + c)), pairSums(load32(r3 + c))));
    const __m256i blocks = _mm256_srli_epi32(_mm256_madd_epi16(sum, ones), 4);  // 8 sums of 16 samples
    const __m256i zero = _mm256_setzero_si256();
    const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(blocks, zero), zero);
    // Outputs 0..3 are the low dword of the lower lane, 4..7 of the upper lane.
    const __m256i joined = _mm256_permutevar8x32_epi32(bytes, gather);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), _mm256_castsi256_si128(joined));
  }
  by4RowReference(r0, r1, r2, r3, srcWidth, dst, dstWidth, x);
}

void twoChannelBy2RowAvx2(const unsigned char* row0, const unsigned char* row1, unsigned int srcPixels,
                          unsigned char* dst, unsigned int n) {
  if (n == 0 || srcPixels == 0) return;
  const unsigned int grouped = twoChannelGrouped(n);
  // Within each pair of pixels V0 U0 V1 U1: V0 V1 U0 U1, so that byte pair sums are the
  // channel sums in output order.
  const __m256i byChannel = _mm256_setr_epi8(0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11, 12, 14, 13, 15, 0, 2, 1, 3, 4, 6, 5,
                                             7, 8, 10, 9, 11, 12, 14, 13, 15);
  for (unsigned int x = 0; x < grouped; x += 8) {
    const __m256i h0 = _mm256_srli_epi16(pairSums(_mm256_shuffle_epi8(load32(row0 + 4 * x), byChannel)), 1);
    const __m256i h1 = _mm256_srli_epi16(pairSums(_mm256_shuffle_epi8(load32(row1 + 4 * x), byChannel)), 1);
    const __m256i mean = _mm256_srli_epi16(_mm256_add_epi16(h0, h1), 1);
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(mean, mean), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * x), _mm256_castsi256_si128(bytes));
  }
  twoChannelBy2Quarters(row0, row1, srcPixels, dst, n, grouped);
}

}  // namespace scale_down_detail
}  // namespace zaza

#endif  // ZAZA_SCALE_DOWN_AVX2
