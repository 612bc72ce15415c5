// The samples of the warped tracker's search window: each window position (X, Y) of A
// mapped through H into B, clamped to B, and B sampled there (ncc_trackers.h,
// sampleForWarpedTracking). Shared by the scalar definition and the vector path, which
// gives the same values with the same operations in the same order per sample.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace zaza {
namespace warped_window_detail {

// An 8-bit plane.
struct Plane {
  const uint8_t* data;
  size_t step;
  int cols, rows;
};

// The B value at (x, y), a position inside B, as sampleForWarpedTracking defines it.
float sampleAt(const Plane& B, double x, double y);

// For sample i: the position (X[i], Y[i]) of A mapped through H (nine doubles,
// row-major) and clamped to B; value[i] the rounded B value there, and (mapX[i],
// mapY[i]) the rounded position. False, with the outputs partly written, when any mapped
// position is not finite.
bool sampleWindowReference(const Plane& B, const double* H, const double* X, const double* Y, int n, uint8_t* value,
                           float* mapX, float* mapY);

#if defined(__AVX2__) && defined(__FMA__)
#define ZAZA_WARPED_WINDOW_AVX2 1
// The same, four samples a step.
bool sampleWindowAvx2(const Plane& B, const double* H, const double* X, const double* Y, int n, uint8_t* value,
                      float* mapX, float* mapY);
#endif

// Rounding half away from zero, as std::round, without the library call: v - trunc(v)
// is exact.
template <typename T>
inline T roundHalfAway(T v) {
  const T t = std::trunc(v);
  return std::fabs(v - t) >= T(0.5) ? t + std::copysign(T(1), v) : t;
}

}  // namespace warped_window_detail
}  // namespace zaza
