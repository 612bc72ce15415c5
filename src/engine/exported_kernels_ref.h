// Portable definitions of the exported row kernels, under internal names. Off AArch64
// they are the exported kernels themselves; the AArch64 check builds them next to the
// assembly (with ZAZA_EXPORTED_KERNEL_TWINS defined) and compares the two.
//
// Each reads only the span it processes: the first n source pixels and n / 8
// parameter bytes, n being the returned count (nothing when it returns 0).
#pragma once

#include <cstdint>

namespace zaza {

// Fewest whole blocks a row must hold (more than this) before a kernel processes it.
constexpr uint32_t kLut2DMinBlocks8 = 6;
constexpr uint32_t kAlphaBlendMinBlocks32 = 3;
constexpr uint32_t kChromaBoostMinBlocks32 = 4;

uint32_t lut8Approx2DEighthTwin(const uint8_t* src, uint32_t width, const uint8_t* selectors, const uint8_t* tables,
                                uint8_t* dst);
uint32_t alphaBlendEighthTwin(const uint8_t* a, const uint8_t* b, uint32_t width, const uint8_t* alpha, uint8_t* dst);
uint32_t chromaBoostEighthTwin(const uint8_t* src, uint32_t width, const int8_t* gain, uint8_t* dst);

}  // namespace zaza
