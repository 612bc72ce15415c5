// AVX2 paths of the link-weight row kernels: the exponents 16 bytes per step, the table
// lookup by the engine's vector lookup, the rounding shifts and the squaring 32 bytes
// per step, the rest of each row by the scalar definitions. Integer arithmetic
// throughout, so the same bytes as the scalar definitions.
#include "denoise/link_weight_rows.h"

#if defined(ZAZA_LINK_WEIGHTS_AVX2)

#include <immintrin.h>

#include "engine/segment_lut.h"

namespace zaza {
namespace link_weight_detail {
namespace {

inline __m256i load32(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline __m128i load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void store16(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// 16 exponents (16-bit, below 65536) as their high bytes into expInt and low bytes into
// expFrac.
inline void storeExponents(__m256i y, uint8_t* expInt, uint8_t* expFrac) {
  const __m256i high = _mm256_srli_epi16(y, 8);
  const __m256i low = _mm256_and_si256(y, _mm256_set1_epi16(0xff));
  // In-lane pack gives high 0-7, low 0-7 | high 8-15, low 8-15; the permute joins each half.
  const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(high, low), 0xd8);
  store16(expInt, _mm256_castsi256_si128(bytes));
  store16(expFrac, _mm256_extracti128_si256(bytes, 1));
}

}  // namespace

void linkWeightsAvx2(const uint8_t* grad, unsigned int n, uint16_t c0, uint8_t c1, const int16_t* mask,
                     const uint8_t* lutBase, const int8_t* lutSlope, uint8_t* expInt, uint8_t* expFrac, uint8_t* out) {
  const __m256i spatial = _mm256_set1_epi16(static_cast<short>(c0));
  const __m256i range = _mm256_set1_epi16(c1);
  unsigned int i = 0;
  // The exponents of the whole row first: out may be grad. c1 * g is at most 65025, and
  // the saturating add gives min(c0 + c1 * g, 65535).
  if (mask == nullptr) {
    for (; i + 16 <= n; i += 16) {
      const __m256i g = _mm256_cvtepu8_epi16(load16(grad + i));
      storeExponents(_mm256_adds_epu16(spatial, _mm256_mullo_epi16(g, range)), expInt + i, expFrac + i);
    }
  } else {
    const __m256i cap = _mm256_set1_epi16(32767);
    for (; i + 16 <= n; i += 16) {
      const __m256i g = _mm256_cvtepu8_epi16(load16(grad + i));
      const __m256i t = _mm256_min_epu16(_mm256_adds_epu16(spatial, _mm256_mullo_epi16(g, range)), cap);
      // (m * t + 16384) >> 15, exact in 16 bits for t below 32768.
      storeExponents(_mm256_mulhrs_epi16(load32(mask + i), t), expInt + i, expFrac + i);
    }
  }
  exponentsReference(grad, n, c0, c1, mask, expInt, expFrac, i);

  lynLUT8ApproxPerRow(expFrac, n, lutBase, reinterpret_cast<const signed char*>(lutSlope), out);

  // (L + 2^(s-1)) >> s for s = min(expInt, 10), and L for s = 0, as the rounding
  // multiply-high of 2L by 2^(14-s): (2L * 2^(14-s) + 2^14) >> 15. The multipliers come
  // from two byte tables indexed by s (their low and high bytes).
  const __m256i multLow = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, -128, 64, 32, 16, 0, 0, 0, 0, 0,  //
                                           0, 0, 0, 0, 0, 0, 0, -128, 64, 32, 16, 0, 0, 0, 0, 0);
  const __m256i multHigh = _mm256_setr_epi8(64, 32, 16, 8, 4, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                            64, 32, 16, 8, 4, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i ten = _mm256_set1_epi8(10);
  const __m256i zero = _mm256_setzero_si256();
  i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i s = _mm256_min_epu8(load32(expInt + i), ten);
    const __m256i lo = _mm256_shuffle_epi8(multLow, s);
    const __m256i hi = _mm256_shuffle_epi8(multHigh, s);
    const __m256i l = load32(out + i);
    const __m256i l0 = _mm256_unpacklo_epi8(l, zero);
    const __m256i l1 = _mm256_unpackhi_epi8(l, zero);
    const __m256i w0 = _mm256_mulhrs_epi16(_mm256_add_epi16(l0, l0), _mm256_unpacklo_epi8(lo, hi));
    const __m256i w1 = _mm256_mulhrs_epi16(_mm256_add_epi16(l1, l1), _mm256_unpackhi_epi8(lo, hi));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(w0, w1));
  }
  roundingShiftsReference(expInt, n, out, i);
}

void squareAvx2(uint8_t* weights, unsigned int n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i half = _mm256_set1_epi16(128);
  unsigned int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i w = load32(weights + i);
    const __m256i w0 = _mm256_unpacklo_epi8(w, zero);
    const __m256i w1 = _mm256_unpackhi_epi8(w, zero);
    // w * w + 128 is at most 65153: no 16-bit wrap.
    const __m256i s0 = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(w0, w0), half), 8);
    const __m256i s1 = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(w1, w1), half), 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(weights + i), _mm256_packus_epi16(s0, s1));
  }
  squareReference(weights + i, n - i);
}

}  // namespace link_weight_detail
}  // namespace zaza

#endif  // ZAZA_LINK_WEIGHTS_AVX2
