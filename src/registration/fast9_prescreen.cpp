/*
 * Marks which pixels of a row can still pass the segment test, so that the full test runs on few
 * of them. fast9PrescreenRow picks the path: steps of 16 pixels where enough circles lie inside
 * the image, otherwise the scalar reference. Both paths must give the same flags, so a change to
 * the band or the pair rule belongs in both.
 */
#include "registration/fast9_prescreen.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "registration/fast9.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace zaza {

namespace fast9_detail {

void prescreenRowReference(const unsigned char* first, unsigned int stride, int threshold, int count,
                           unsigned char* pass) {
  for (int i = 0; i < count; ++i) pass[i] = fast9MayBeCorner(first + i, threshold, stride) ? 1 : 0;
}

}  // namespace fast9_detail

namespace {

#if defined(__SSE2__)

// 0xFF where c lies in [lo, hi].
inline __m128i inBand(__m128i c, __m128i lo, __m128i hi) {
  const __m128i zero = _mm_setzero_si128();
  // SSE2 has no unsigned byte comparison, so saturating subtraction stands in: lo - c is zero
  // exactly when c >= lo. With lo = 90, c = 85 leaves 5 and fails, c = 100 leaves 0.
  return _mm_and_si128(_mm_cmpeq_epi8(_mm_subs_epu8(lo, c), zero), _mm_cmpeq_epi8(_mm_subs_epu8(c, hi), zero));
}

// Pixels 0 .. 15 from p: 1 where no opposite pair of circle pixels lies in the band.
inline void prescreen16(const unsigned char* p, const ptrdiff_t* offsets, __m128i t, unsigned char* pass) {
  const __m128i centre = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Saturation keeps the band from wrapping: centre 250 with t = 20 gives hi = 255, not 14.
  const __m128i lo = _mm_subs_epu8(centre, t), hi = _mm_adds_epu8(centre, t);
  __m128i reject = _mm_setzero_si128();
  for (int k = 0; k < 8; ++k) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offsets[k]));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offsets[k + 8]));
    // Nine consecutive pixels of a circle of 16 include at least one of every opposite pair, so a
    // pair wholly inside the band rules out both a brighter and a darker arc.
    reject = _mm_or_si128(reject, _mm_and_si128(inBand(a, lo, hi), inBand(b, lo, hi)));
  }
  const __m128i one = _mm_set1_epi8(1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(pass), _mm_andnot_si128(reject, one));
}

#elif defined(__aarch64__)

inline uint8x16_t inBand(uint8x16_t c, uint8x16_t lo, uint8x16_t hi) {
  return vandq_u8(vcgeq_u8(c, lo), vcleq_u8(c, hi));
}

inline void prescreen16(const unsigned char* p, const ptrdiff_t* offsets, uint8x16_t t, unsigned char* pass) {
  const uint8x16_t centre = vld1q_u8(p);
  const uint8x16_t lo = vqsubq_u8(centre, t), hi = vqaddq_u8(centre, t);
  uint8x16_t reject = vdupq_n_u8(0);
  for (int k = 0; k < 8; ++k) {
    const uint8x16_t a = vld1q_u8(p + offsets[k]);
    const uint8x16_t b = vld1q_u8(p + offsets[k + 8]);
    reject = vorrq_u8(reject, vandq_u8(inBand(a, lo, hi), inBand(b, lo, hi)));
  }
  // Clears the flag bit where reject is set; vbicq_u8 inverts its second operand, whereas
  // _mm_andnot_si128 inverts its first.
  vst1q_u8(pass, vbicq_u8(vdupq_n_u8(1), reject));
}

#endif

}  // namespace

// The offsets depend on the stride alone, so one set serves all rows of an image.
void fast9CircleOffsets(unsigned int stride, ptrdiff_t offsets[16]) {
  for (int k = 0; k < 16; ++k) offsets[k] = fast9CircleOffset(k, stride);
}

void fast9PrescreenRow(const unsigned char* first, const ptrdiff_t offsets[16], unsigned int stride, int threshold,
                       int count, int available, unsigned char* pass) {
#if defined(__SSE2__) || defined(__aarch64__)
  if (available >= 16) {
    // Clamped before narrowing, as in fast9MayBeCorner: 300 would otherwise turn into 44.
    const unsigned char t = static_cast<unsigned char>(std::clamp(threshold, 0, 255));
#if defined(__SSE2__)
    const __m128i tv = _mm_set1_epi8(static_cast<char>(t));
#else
    const uint8x16_t tv = vdupq_n_u8(t);
#endif
    if (count < 16) {  // one step, of which only the first count flags are kept
      // The step writes 16 flags, so it goes through a local buffer to avoid writing past count in
      // pass.
      unsigned char step[16];
      prescreen16(first, offsets, tv, step);
      std::copy(step, step + count, pass);
      return;
    }
    // Whole steps, then one more that ends at the last pixel and overlaps the one
    // before: the overlapping flags are the same values again.
    int i = 0;
    for (; i + 16 <= count; i += 16) prescreen16(first + i, offsets, tv, pass + i);
    // For count = 40 the whole steps cover 0 to 31 and this one covers 24 to 39.
    if (i < count) prescreen16(first + count - 16, offsets, tv, pass + count - 16);
    return;
  }
#else
  (void)offsets;
  (void)available;
#endif
  fast9_detail::prescreenRowReference(first, stride, threshold, count, pass);
}

}  // namespace zaza
