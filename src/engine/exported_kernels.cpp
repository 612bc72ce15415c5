// The exported row kernels in portable C++. On AArch64 the library exports the
// assembly versions instead (exported_kernels_aarch64.S); this file then builds
// nothing unless the AArch64 check asks for the twins to compare against.
#if !defined(__aarch64__) || defined(ZAZA_EXPORTED_KERNEL_TWINS)

#include "engine/exported_kernels_ref.h"
#include "orvix_zaza_t4.h"

namespace zaza {

uint32_t lut8Approx2DEighthTwin(const uint8_t* src, uint32_t width, const uint8_t* selectors, const uint8_t* tables,
                                uint8_t* dst) {
  const uint32_t blocks = width / 8;
  if (blocks < kLut2DMinBlocks8) return 0;
  for (uint32_t i = 0; i < blocks; ++i) {
    const uint8_t* start = tables + 64 * static_cast<uint32_t>(selectors[i]);
    const int8_t* slope = reinterpret_cast<const int8_t*>(start + 32);
    for (uint32_t x = 8 * i; x < 8 * i + 8; ++x) {
      const int k = src[x] >> 3;
      const int step = (slope[k] * (src[x] & 7) + 4) >> 3;  // -112 .. 111, flooring
      dst[x] = static_cast<uint8_t>(start[k] + step);       // wraps modulo 256
    }
  }
  return 8 * blocks;
}

uint32_t alphaBlendEighthTwin(const uint8_t* a, const uint8_t* b, uint32_t width, const uint8_t* alpha, uint8_t* dst) {
  const uint32_t blocks = width / 32;
  if (blocks < kAlphaBlendMinBlocks32) return 0;
  const uint32_t n = 32 * blocks;
  for (uint32_t x = 0; x < n; ++x) {
    const int moved = ((a[x] - b[x]) * alpha[x / 8] + 128) >> 8;  // flooring: rounds half up
    dst[x] = static_cast<uint8_t>(b[x] + moved);
  }
  return n;
}

uint32_t chromaBoostEighthTwin(const uint8_t* src, uint32_t width, const int8_t* gain, uint8_t* dst) {
  const uint32_t blocks = width / 32;
  if (blocks < kChromaBoostMinBlocks32) return 0;
  const uint32_t n = 32 * blocks;
  for (uint32_t x = 0; x < n; ++x) {
    int d = (gain[x / 8] * (src[x] - 128) + 16) >> 5;  // flooring: rounds half up
    d = d < -128 ? -128 : (d > 127 ? 127 : d);
    dst[x] = static_cast<uint8_t>(128 + d);
  }
  return n;
}

}  // namespace zaza

#if !defined(__aarch64__)

extern "C" {

uint32_t lynLUT8Approx2DEighthPerRow_asm(const uint8_t* src, uint32_t width, const uint8_t* selectors,
                                         const uint8_t* tables, uint8_t* dst) {
  return zaza::lut8Approx2DEighthTwin(src, width, selectors, tables, dst);
}

uint32_t lynAlphaBlendEighthPerRow_asm(const uint8_t* a, const uint8_t* b, uint32_t width, const uint8_t* alpha,
                                       uint8_t* dst) {
  return zaza::alphaBlendEighthTwin(a, b, width, alpha, dst);
}

// One routine under two names, as in the assembly.
uint32_t addConstant_kpa(const uint8_t* a, const uint8_t* b, uint32_t width, const uint8_t* alpha, uint8_t* dst)
    __attribute__((alias("lynAlphaBlendEighthPerRow_asm")));

uint32_t lynChromaBoostEighthPerRow_asm(const uint8_t* src, uint32_t width, const int8_t* gain, uint8_t* dst) {
  return zaza::chromaBoostEighthTwin(src, width, gain, dst);
}

}  // extern "C"

#endif  // !__aarch64__

#endif  // !__aarch64__ || ZAZA_EXPORTED_KERNEL_TWINS
