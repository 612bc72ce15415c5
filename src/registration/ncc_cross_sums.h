// Cross sums of the NCC scan: the raw correlation of an 8x8 patch with the 8x8 blocks of
// one row of window positions. nccCrossSumsRef is the reference; nccCrossSums is the
// same computation with SSE4.1 on x86-64 and Advanced SIMD on AArch64 (exact integer
// arithmetic, so the two are equal).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE4_1__)
#include <smmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace zaza {

// out[u] = sum over i, j in 0 .. 7 of patch[8 i + j] * window[i * stride + u + j], for
// u = 0 .. count - 1. patch holds 64 bytes, row after row; window points at the first
// column of the row of positions. Reads columns 0 .. count + 6 of eight window rows.
inline void nccCrossSumsRef(const uint8_t* patch, const uint8_t* window, ptrdiff_t stride, int count, int32_t* out) {
  for (int u = 0; u < count; ++u) {
    int32_t x = 0;
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 8; ++j) x += patch[8 * i + j] * window[i * stride + u + j];
    }
    out[u] = x;
  }
}

#if defined(__SSE4_1__)

// One position: eight rows of 8 products, paired into four 32-bit lanes, then summed.
inline int32_t crossSumSse(const __m128i* p, const uint8_t* w, ptrdiff_t stride) {
  auto row = [&](int i) {
    const __m128i x = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + i * stride)));
    return _mm_madd_epi16(p[i], x);  // products <= 255 * 255 pair up within int32
  };
  const __m128i a = _mm_add_epi32(_mm_add_epi32(row(0), row(1)), _mm_add_epi32(row(2), row(3)));
  const __m128i b = _mm_add_epi32(_mm_add_epi32(row(4), row(5)), _mm_add_epi32(row(6), row(7)));
  __m128i acc = _mm_add_epi32(a, b);
  acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, 0x4E));
  acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, 0xB1));
  return _mm_cvtsi128_si32(acc);
}

inline void nccCrossSums(const uint8_t* patch, const uint8_t* window, ptrdiff_t stride, int count, int32_t* out) {
  __m128i p[8];
  for (int i = 0; i < 8; ++i) {
    p[i] = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(patch + 8 * i)));
  }
  for (int u = 0; u < count; ++u) out[u] = crossSumSse(p, window + u, stride);
}

#elif defined(__aarch64__)

// One position: eight rows of 8-bit products (which fit 16 bits), accumulated pairwise
// into four 32-bit lanes, then summed.
inline int32_t crossSumNeon(const uint8x8_t* p, const uint8_t* w, ptrdiff_t stride) {
  uint32x4_t a = vpaddlq_u16(vmull_u8(p[0], vld1_u8(w)));
  uint32x4_t b = vpaddlq_u16(vmull_u8(p[1], vld1_u8(w + stride)));
  a = vpadalq_u16(a, vmull_u8(p[2], vld1_u8(w + 2 * stride)));
  b = vpadalq_u16(b, vmull_u8(p[3], vld1_u8(w + 3 * stride)));
  a = vpadalq_u16(a, vmull_u8(p[4], vld1_u8(w + 4 * stride)));
  b = vpadalq_u16(b, vmull_u8(p[5], vld1_u8(w + 5 * stride)));
  a = vpadalq_u16(a, vmull_u8(p[6], vld1_u8(w + 6 * stride)));
  b = vpadalq_u16(b, vmull_u8(p[7], vld1_u8(w + 7 * stride)));
  return static_cast<int32_t>(vaddvq_u32(vaddq_u32(a, b)));
}

inline void nccCrossSums(const uint8_t* patch, const uint8_t* window, ptrdiff_t stride, int count, int32_t* out) {
  uint8x8_t p[8];
  for (int i = 0; i < 8; ++i) p[i] = vld1_u8(patch + 8 * i);
  for (int u = 0; u < count; ++u) out[u] = crossSumNeon(p, window + u, stride);
}

#else

inline void nccCrossSums(const uint8_t* patch, const uint8_t* window, ptrdiff_t stride, int count, int32_t* out) {
  nccCrossSumsRef(patch, window, stride, count, out);
}

#endif

}  // namespace zaza
