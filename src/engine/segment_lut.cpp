#include "engine/segment_lut.h"

#if defined(__aarch64__) && !defined(ZAZA_SCALAR_ROWS)
#include <arm_neon.h>
#elif defined(__AVX2__) && !defined(ZAZA_SCALAR_ROWS)
#include <immintrin.h>
#endif

namespace zaza {

void buildSegmentLUT(const unsigned char* curve, unsigned char* base, signed char* slope) {
  for (int k = 0; k < kSegmentCount; ++k) {
    const unsigned char first = curve[8 * k];
    const unsigned char last = curve[8 * k + 7];
    base[k] = first;
    // Single precision, multiplication first; the half is added in double precision
    // and the sum rounded back to single, so that q = 0 lands on -0.5 and truncates to 0.
    const float q = (static_cast<float>(last) - static_cast<float>(first)) * 8.0f / 7.0f;
    float r =
        q > 0.0f ? static_cast<float>(static_cast<double>(q) + 0.5) : static_cast<float>(static_cast<double>(q) - 0.5);
    r = r < -128.0f ? -128.0f : (r > 127.0f ? 127.0f : r);
    slope[k] = static_cast<signed char>(static_cast<int>(r));  // in range: truncates toward zero
  }
}

void lynLUT8ApproxPerRowScalar(const unsigned char* src, unsigned int width, const unsigned char* base,
                               const signed char* slope, unsigned char* dst) {
  for (unsigned int x = 0; x < width; ++x) dst[x] = evalSegmentLUT(base, slope, src[x]);
}

#if defined(__aarch64__) && !defined(ZAZA_SCALAR_ROWS)

// 16 pixels per step, then 8, then the rest one by one. Both 32-entry tables stay in
// registers; 8 * base + slope * j is formed in 16-bit lanes and narrowed by a rounding,
// saturating shift, which is the clamp of the formula.
void lynLUT8ApproxPerRow(const unsigned char* src, unsigned int width, const unsigned char* base,
                         const signed char* slope, unsigned char* dst) {
  const uint8x16x2_t bases = {{vld1q_u8(base), vld1q_u8(base + 16)}};
  const int8x16x2_t slopes = {{vld1q_s8(slope), vld1q_s8(slope + 16)}};
  const uint8x16_t seven = vdupq_n_u8(7);
  unsigned int x = 0;
  for (; x + 16 <= width; x += 16) {
    const uint8x16_t s = vld1q_u8(src + x);
    const uint8x16_t k = vshrq_n_u8(s, 3);
    const int8x16_t j = vreinterpretq_s8_u8(vandq_u8(s, seven));
    const uint8x16_t b = vqtbl2q_u8(bases, k);
    const int8x16_t m = vqtbl2q_s8(slopes, k);
    int16x8_t lo = vreinterpretq_s16_u16(vshll_n_u8(vget_low_u8(b), 3));
    int16x8_t hi = vreinterpretq_s16_u16(vshll_high_n_u8(b, 3));
    lo = vmlal_s8(lo, vget_low_s8(m), vget_low_s8(j));
    hi = vmlal_high_s8(hi, m, j);
    vst1q_u8(dst + x, vqrshrun_high_n_s16(vqrshrun_n_s16(lo, 3), hi, 3));
  }
  if (x + 8 <= width) {
    const uint8x8_t s = vld1_u8(src + x);
    const uint8x8_t k = vshr_n_u8(s, 3);
    const int8x8_t j = vreinterpret_s8_u8(vand_u8(s, vget_low_u8(seven)));
    const uint8x8_t b = vqtbl2_u8(bases, k);
    const int8x8_t m = vqtbl2_s8(slopes, k);
    const int16x8_t v = vmlal_s8(vreinterpretq_s16_u16(vshll_n_u8(b, 3)), m, j);
    vst1_u8(dst + x, vqrshrun_n_s16(v, 3));
    x += 8;
  }
  lynLUT8ApproxPerRowScalar(src + x, width - x, base, slope, dst + x);
}

#elif defined(__AVX2__) && !defined(ZAZA_SCALAR_ROWS)

// 32 pixels per step, the rest one by one. pshufb looks up 16 entries per lane, so
// each 32-entry table is two lookups joined by bit 4 of the segment index. Since
// 8 * base is a multiple of 8, the formula equals base + ((slope * j + 4) >> 3), and
// that sum is clamped by a signed saturating add on base - 128.
void lynLUT8ApproxPerRow(const unsigned char* src, unsigned int width, const unsigned char* base,
                         const signed char* slope, unsigned char* dst) {
  const __m256i baseLo = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base)));
  const __m256i baseHi = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 16)));
  const __m256i slopeLo = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(slope)));
  const __m256i slopeHi = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(slope + 16)));
  const __m256i low5 = _mm256_set1_epi8(0x1f);
  const __m256i seven = _mm256_set1_epi8(7);
  const __m256i fifteen = _mm256_set1_epi8(15);
  const __m256i evenBytes = _mm256_set1_epi16(0x00ff);
  const __m256i four = _mm256_set1_epi16(4);
  const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
  unsigned int x = 0;
  for (; x + 32 <= width; x += 32) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
    const __m256i k = _mm256_and_si256(_mm256_srli_epi16(s, 3), low5);
    const __m256i j = _mm256_and_si256(s, seven);
    const __m256i upper = _mm256_cmpgt_epi8(k, fifteen);
    const __m256i b = _mm256_blendv_epi8(_mm256_shuffle_epi8(baseLo, k), _mm256_shuffle_epi8(baseHi, k), upper);
    const __m256i m = _mm256_blendv_epi8(_mm256_shuffle_epi8(slopeLo, k), _mm256_shuffle_epi8(slopeHi, k), upper);
    // slope * j for even and odd bytes in 16-bit lanes (j is 0..7, so no saturation).
    __m256i even = _mm256_maddubs_epi16(_mm256_and_si256(j, evenBytes), m);
    __m256i odd = _mm256_maddubs_epi16(_mm256_andnot_si256(evenBytes, j), m);
    even = _mm256_srai_epi16(_mm256_add_epi16(even, four), 3);  // -112 .. 111
    odd = _mm256_srai_epi16(_mm256_add_epi16(odd, four), 3);
    const __m256i d = _mm256_or_si256(_mm256_and_si256(even, evenBytes), _mm256_slli_epi16(odd, 8));
    const __m256i out = _mm256_xor_si256(_mm256_adds_epi8(_mm256_xor_si256(b, bias), d), bias);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), out);
  }
  lynLUT8ApproxPerRowScalar(src + x, width - x, base, slope, dst + x);
}

#else

void lynLUT8ApproxPerRow(const unsigned char* src, unsigned int width, const unsigned char* base,
                         const signed char* slope, unsigned char* dst) {
  lynLUT8ApproxPerRowScalar(src, width, base, slope, dst);
}

#endif

}  // namespace zaza
