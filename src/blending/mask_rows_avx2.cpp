// AVX2 builds of the mask's byte row kernels, 16 columns per step and the rest by the
// scalar definitions: |a - b| as the larger of the two saturating differences, and
// src > t as a non-zero saturating difference src - t.
#include "blending/mask_rows.h"

#if defined(ZAZA_MASK_ROWS_AVX2)

#include <immintrin.h>

namespace zaza {
namespace mask_rows_detail {
namespace {

inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

}  // namespace

void absDiffAvx2(const uint8_t* a, const uint8_t* b, unsigned int width, uint8_t* dst) {
  unsigned int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i va = load16(a + x), vb = load16(b + x);
    store16(dst + x, _mm_or_si128(_mm_subs_epu8(va, vb), _mm_subs_epu8(vb, va)));
  }
  absDiffReference(a + x, b + x, width - x, dst + x);
}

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

}  // namespace mask_rows_detail
}  // namespace zaza

#endif  // ZAZA_MASK_ROWS_AVX2
