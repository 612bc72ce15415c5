// Row kernels of the window-variance classification of the motion mask: one row of
// the integral images of |frame - anchor|, and the classes and marker updates of one
// row of 15 x 15 window centres from two integral rows. Free of OpenCV, so that the
// AArch64 check builds them on their own.
#pragma once

#include <cstdint>

namespace zaza {

// Row y + 1 of the integral images of d = |frame - anchor| from their row y (`sumsAbove`,
// `squaresAbove`) and image row y (`frame`, `anchor`, `width` pixels). Writes entries
// 0 .. width: entry 0 is 0 and entry x + 1 adds the row's prefix of d over columns 0 .. x:
//   sums[x + 1]    = sumsAbove[x + 1] + (float)(d[0] + ... + d[x])     (one float rounding)
//   squares[x + 1] = squaresAbove[x + 1] + d[0]^2 + ... + d[x]^2       (modulo 2^32)
// The float entries are those of cv::integral's single-precision sums (the row prefix is
// exact while it stays below 2^24, for rows under 65793 pixels); the square entries are
// its exact double-precision squares modulo 2^32, which keeps every window sum below
// 2^32 exact.
void lynAbsDiffIntegralPerRow(const uint8_t* frame, const uint8_t* anchor, unsigned int width, const float* sumsAbove,
                              const uint32_t* squaresAbove, float* sums, uint32_t* squares);

// The variance limits of the classification, as floats: the window variance is scaled
// by `gain`; below `low` is class 0, below `high` class 128, else 255; above `bound` the
// marker is capped at 128, below `low` it becomes 0.
struct WindowVarianceLimits {
  float gain;
  float low;
  float high;
  float bound;
};

// Classifies `count` window centres of one row. Centre i's 15 x 15 window has the corners
// i and i + 15 of the integral rows above it (`sumsTop`, `squaresTop`) and below it
// (`sumsBottom`, `squaresBottom`):
//   s   = ((sumsTop[i] + sumsBottom[i + 15]) - sumsTop[i + 15]) - sumsBottom[i]     (float)
//   q   = the same four terms of the squares, modulo 2^32, as a double
//   var = (float)((q + (double)((s * s) / -225)) / 224),  v = var * gain
// (the unbiased sample variance). Writes classes[i] and updates marker[i]; returns how
// many centres got class 128 or 255 (a v that is not a number gets 255).
uint32_t lynWindowVarianceClassesPerRow(const float* sumsTop, const float* sumsBottom, const uint32_t* squaresTop,
                                        const uint32_t* squaresBottom, unsigned int count,
                                        const WindowVarianceLimits& limits, uint8_t* classes, uint8_t* marker);

namespace variance_rows_detail {

// Columns from .. width - 1 of lynAbsDiffIntegralPerRow, with the row's prefixes over
// columns 0 .. from - 1 passed in: the scalar definition, and the remainder of the
// vector paths.
inline void absDiffIntegralColumns(const uint8_t* frame, const uint8_t* anchor, unsigned int from, unsigned int width,
                                   int32_t prefix, uint32_t squarePrefix, const float* sumsAbove,
                                   const uint32_t* squaresAbove, float* sums, uint32_t* squares) {
  for (unsigned int x = from; x < width; ++x) {
    const int32_t d = frame[x] > anchor[x] ? frame[x] - anchor[x] : anchor[x] - frame[x];
    prefix += d;
    squarePrefix += static_cast<uint32_t>(d * d);
    sums[x + 1] = sumsAbove[x + 1] + static_cast<float>(prefix);
    squares[x + 1] = squaresAbove[x + 1] + squarePrefix;
  }
}

// The scalar definitions, which the vector paths reproduce.
void absDiffIntegralReference(const uint8_t* frame, const uint8_t* anchor, unsigned int width, const float* sumsAbove,
                              const uint32_t* squaresAbove, float* sums, uint32_t* squares);
uint32_t classesReference(const float* sumsTop, const float* sumsBottom, const uint32_t* squaresTop,
                          const uint32_t* squaresBottom, unsigned int count, const WindowVarianceLimits& limits,
                          uint8_t* classes, uint8_t* marker);

#if defined(__AVX2__)
#define ZAZA_VARIANCE_ROWS_AVX2 1
void absDiffIntegralAvx2(const uint8_t* frame, const uint8_t* anchor, unsigned int width, const float* sumsAbove,
                         const uint32_t* squaresAbove, float* sums, uint32_t* squares);
uint32_t classesAvx2(const float* sumsTop, const float* sumsBottom, const uint32_t* squaresTop,
                     const uint32_t* squaresBottom, unsigned int count, const WindowVarianceLimits& limits,
                     uint8_t* classes, uint8_t* marker);
#endif

#if defined(__aarch64__)
#define ZAZA_VARIANCE_ROWS_NEON 1
void absDiffIntegralNeon(const uint8_t* frame, const uint8_t* anchor, unsigned int width, const float* sumsAbove,
                         const uint32_t* squaresAbove, float* sums, uint32_t* squares);
uint32_t classesNeon(const float* sumsTop, const float* sumsBottom, const uint32_t* squaresTop,
                     const uint32_t* squaresBottom, unsigned int count, const WindowVarianceLimits& limits,
                     uint8_t* classes, uint8_t* marker);
#endif

}  // namespace variance_rows_detail
}  // namespace zaza
