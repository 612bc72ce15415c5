/*
 * Builds a row of integral sums of pixel differences and classifies window variances from two such
 * rows. The first kernel's output is the second's input, so the integral rows above and below a
 * window must exist before its centres are classified. The build target selects AVX2, NEON or the
 * scalar loops; the vector classifiers also finish their last columns with the scalar one, so its
 * arithmetic and comparisons must stay in step with theirs.
 */
#include "blending/variance_rows.h"

namespace zaza {
namespace variance_rows_detail {

void absDiffIntegralReference(const uint8_t* frame, const uint8_t* anchor, unsigned int width, const float* sumsAbove,
                              const uint32_t* squaresAbove, float* sums, uint32_t* squares) {
  // The column loop starts writing at entry 1, so entry 0 is set here; the window at i = 0 reads
  // it as its left corner.
  sums[0] = 0.0f;
  squares[0] = 0;
  absDiffIntegralColumns(frame, anchor, 0, width, 0, 0, sumsAbove, squaresAbove, sums, squares);
}

uint32_t classesReference(const float* sumsTop, const float* sumsBottom, const uint32_t* squaresTop,
                          const uint32_t* squaresBottom, unsigned int count, const WindowVarianceLimits& limits,
                          uint8_t* classes, uint8_t* marker) {
  uint32_t counted = 0;
  for (unsigned int i = 0; i < count; ++i) {
    // The largest index read is count + 14: 20 pixels give 21 entries and at most 6 centres.
    const unsigned int r = i + 15;
    const float s = ((sumsTop[i] + sumsBottom[r]) - sumsTop[r]) - sumsBottom[i];
    // Unsigned wrap-around cancels out, because the true sum of a window is at most 225 * 255^2 =
    // 14630625.
    const uint32_t q = ((squaresTop[i] + squaresBottom[r]) - squaresTop[r]) - squaresBottom[i];
    // One difference of 15 among 224 zeros gives s = 15 and q = 225, hence (225 - 1) / 224 = 1.
    const float variance =
        static_cast<float>((static_cast<double>(q) + static_cast<double>((s * s) / -225.0f)) / 224.0);
    const float v = variance * limits.gain;
    const uint8_t cls = v < limits.low ? 0 : (v < limits.high ? 128 : 255);
    classes[i] = cls;
    counted += cls != 0;
    // Tested before the low limit, so the cap wins if bound is below low. A marker of 200 becomes
    // 128, while 100 stays; a NaN fails both tests and leaves the marker alone.
    if (v > limits.bound) {
      if (marker[i] > 128) marker[i] = 128;
    } else if (v < limits.low) {
      marker[i] = 0;
    }
  }
  return counted;
}

}  // namespace variance_rows_detail

void lynAbsDiffIntegralPerRow(const uint8_t* frame, const uint8_t* anchor, unsigned int width, const float* sumsAbove,
                              const uint32_t* squaresAbove, float* sums, uint32_t* squares) {
#if defined(ZAZA_VARIANCE_ROWS_AVX2)
  variance_rows_detail::absDiffIntegralAvx2(frame, anchor, width, sumsAbove, squaresAbove, sums, squares);
#elif defined(ZAZA_VARIANCE_ROWS_NEON)
  variance_rows_detail::absDiffIntegralNeon(frame, anchor, width, sumsAbove, squaresAbove, sums, squares);
#else
  variance_rows_detail::absDiffIntegralReference(frame, anchor, width, sumsAbove, squaresAbove, sums, squares);
#endif
}

uint32_t lynWindowVarianceClassesPerRow(const float* sumsTop, const float* sumsBottom, const uint32_t* squaresTop,
                                        const uint32_t* squaresBottom, unsigned int count,
                                        const WindowVarianceLimits& limits, uint8_t* classes, uint8_t* marker) {
#if defined(ZAZA_VARIANCE_ROWS_AVX2)
  return variance_rows_detail::classesAvx2(sumsTop, sumsBottom, squaresTop, squaresBottom, count, limits, classes,
                                           marker);
#elif defined(ZAZA_VARIANCE_ROWS_NEON)
  return variance_rows_detail::classesNeon(sumsTop, sumsBottom, squaresTop, squaresBottom, count, limits, classes,
                                           marker);
#else
  return variance_rows_detail::classesReference(sumsTop, sumsBottom, squaresTop, squaresBottom, count, limits, classes,
                                                marker);
#endif
}

}  // namespace zaza
