// Segment lookup tables: a 256-entry byte curve stored as 32 segments of 8 inputs,
// each as its start value and a signed slope in eighths of an output level, so that
// both halves fit into 32-byte tables that vector table lookups hold in registers.
//
// Segment k covers inputs 8k .. 8k + 7. An input s = 8k + j maps to
//   clamp((8 * base[k] + slope[k] * j + 4) >> 3, 0, 255)   (flooring shift).
// This header has no dependencies so that the kernels build on their own.
#pragma once

namespace zaza {

constexpr int kSegmentCount = 32;

// Builds the table of curve[0..255]: base[k] = curve[8k] and slope[k] the rise from
// curve[8k] to curve[8k + 7], times 8/7, rounded half away from zero and saturated to
// -128 .. 127. Every user of segment tables builds them here.
void buildSegmentLUT(const unsigned char* curve, unsigned char* base, signed char* slope);

// The value of the table at input s.
inline unsigned char evalSegmentLUT(const unsigned char* base, const signed char* slope, unsigned char s) {
  const int k = s >> 3;
  const int v = (8 * base[k] + slope[k] * (s & 7) + 4) >> 3;
  return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Maps width bytes of src through the table into dst (all width of them, whatever the
// width). src and dst may be the same buffer.
void lynLUT8ApproxPerRow(const unsigned char* src, unsigned int width, const unsigned char* base,
                         const signed char* slope, unsigned char* dst);

// The one-pixel-at-a-time reference of lynLUT8ApproxPerRow; the vector path must
// give the same bytes.
void lynLUT8ApproxPerRowScalar(const unsigned char* src, unsigned int width, const unsigned char* base,
                               const signed char* slope, unsigned char* dst);

}  // namespace zaza
