// AVX2 paths of the recursive-pass row kernels. A step moves a towards b by
// (w * (b - a) + 128) >> 8, computed as the rounding multiply-high of w << 7 with the
// 16-bit difference, ((w * 128) * d + 2^14) >> 15: the same value for every 8-bit w and
// 16-bit d, which never saturates; the sum wraps like the scalar one.
#include "denoise/recursive_pass_rows.h"

#if defined(ZAZA_RECURSIVE_PASS_AVX2)

#include <immintrin.h>

namespace zaza {
namespace recursive_pass_detail {
namespace {

// One eight-lane step: a moved towards b with the eight weights at w.
inline __m128i step8(__m128i a, __m128i b, const uint8_t* w) {
  const __m128i scaled = _mm_slli_epi16(_mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w))), 7);
  return _mm_add_epi16(a, _mm_mulhrs_epi16(scaled, _mm_sub_epi16(b, a)));
}

inline __m128i load8(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store8(int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Pixel x of two rows as the low and high half of one vector, and its store.
inline __m256i load2x8(const int16_t* p0, const int16_t* p1) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(load8(p0)), load8(p1), 1);
}
inline void store2x8(int16_t* p0, int16_t* p1, __m256i v) {
  store8(p0, _mm256_castsi256_si128(v));
  store8(p1, _mm256_extracti128_si256(v, 1));
}

// One step of both rows: the low half with the weights at w0, the high half with w1.
inline __m256i step2x8(__m256i a, __m256i b, const uint8_t* w0, const uint8_t* w1) {
  const __m128i bytes = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w0)),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w1)));
  const __m256i scaled = _mm256_slli_epi16(_mm256_cvtepu8_epi16(bytes), 7);
  return _mm256_add_epi16(a, _mm256_mulhrs_epi16(scaled, _mm256_sub_epi16(b, a)));
}

}  // namespace

void horizontalAvx2(int16_t* row, const uint8_t* weights, int pixels, int channels) {
  if (channels != 8) {
    horizontalReference(row, weights, pixels, channels);
    return;
  }
  if (pixels < 2) return;
  // Each pass carries the last updated pixel in a register: the chain of dependent
  // steps runs without a reload.
  __m128i prev = load8(row);
  for (int x = 1; x < pixels; ++x) {
    prev = step8(load8(row + 8 * x), prev, weights + 8 * (x - 1));
    store8(row + 8 * x, prev);
  }
  for (int x = pixels - 2; x >= 0; --x) {
    prev = step8(load8(row + 8 * x), prev, weights + 8 * x);
    store8(row + 8 * x, prev);
  }
}

void horizontal2RowsAvx2(int16_t* row0, const uint8_t* weights0, int16_t* row1, const uint8_t* weights1, int pixels,
                         int channels) {
  if (channels != 8) {
    horizontal2RowsReference(row0, weights0, row1, weights1, pixels, channels);
    return;
  }
  if (pixels < 2) return;
  __m256i prev = load2x8(row0, row1);
  for (int x = 1; x < pixels; ++x) {
    const int p = 8 * x, w = 8 * (x - 1);
    prev = step2x8(load2x8(row0 + p, row1 + p), prev, weights0 + w, weights1 + w);
    store2x8(row0 + p, row1 + p, prev);
  }
  for (int x = pixels - 2; x >= 0; --x) {
    const int p = 8 * x;
    prev = step2x8(load2x8(row0 + p, row1 + p), prev, weights0 + p, weights1 + p);
    store2x8(row0 + p, row1 + p, prev);
  }
}

void towardsRowAvx2(int16_t* row, const int16_t* neighbour, const uint8_t* weights, int n, const int16_t* aheadRow,
                    const uint8_t* aheadWeights) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    if (aheadRow != nullptr) {
      // 32 bytes of values a step, a weight line every fourth.
      _mm_prefetch(reinterpret_cast<const char*>(aheadRow + i), _MM_HINT_T0);
      if ((i & 63) == 0) _mm_prefetch(reinterpret_cast<const char*>(aheadWeights + i), _MM_HINT_T0);
    }
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(neighbour + i));
    const __m256i w = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + i)));
    const __m256i moved = _mm256_mulhrs_epi16(_mm256_slli_epi16(w, 7), _mm256_sub_epi16(b, a));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), _mm256_add_epi16(a, moved));
  }
  towardsRowReference(row + i, neighbour + i, weights + i, n - i);
}

}  // namespace recursive_pass_detail
}  // namespace zaza

#endif  // ZAZA_RECURSIVE_PASS_AVX2
