// The per-pair work of the two homography evaluations (homography_fit.h), shared by
// their scalar definitions and the vector path: the residual of one pair and the loops
// over a range of the index list. The vector path gives the same inliers in the same
// order and the same score, summed pair by pair in list order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "registration/registration_types.h"

namespace zaza {
namespace evaluate_detail {

// The squared reprojection error of a pair times w^2, and w.
struct Residual {
  float e, w;
};

inline Residual residual(const lynCorrespondences& corr, const float* H, uint32_t k) {
  const uint32_t i = corr.indices[k];
  const float* s = corr.srcPoints + static_cast<size_t>(i) * corr.srcStep;
  const float* d = corr.dstPoints + static_cast<size_t>(i) * corr.dstStep;
  const float x = s[0], y = s[1], u = d[0], v = d[1];
  const float w = H[8] + (H[6] * x + H[7] * y);
  const float ex = (H[2] + (H[0] * x + H[1] * y)) - u * w;
  const float ey = (H[5] + (H[3] * x + H[4] * y)) - v * w;
  return {ex * ex + ey * ey, w};
}

// Entries k0 .. k1 - 1 of the index list by the plain test (squared error below 1):
// inliers appended at *count; false when any of them fails.
inline bool plainRange(const lynCorrespondences& corr, const float* H, uint32_t k0, uint32_t k1,
                       unsigned short* inliers, int* count) {
  bool all = true;
  for (uint32_t k = k0; k < k1; ++k) {
    const Residual r = residual(corr, H, k);
    if (r.e < r.w * r.w) {
      inliers[(*count)++] = corr.indices[k];
    } else {
      all = false;
    }
  }
  return all;
}

// Entries k0 .. k1 - 1 by the MSAC test: inliers appended, each pair's cost added to
// *total in list order; false when any of them fails.
inline bool msacRange(const lynCorrespondences& corr, const float* H, float threshold, uint32_t k0, uint32_t k1,
                      unsigned short* inliers, int* count, float* total) {
  bool all = true;
  for (uint32_t k = k0; k < k1; ++k) {
    const Residual r = residual(corr, H, k);
    if (r.e < r.w * (r.w * threshold)) {
      inliers[(*count)++] = corr.indices[k];
      *total += r.e / (r.w * r.w);
    } else {
      *total += 1.0f;
      all = false;
    }
  }
  return all;
}

// The MSAC evaluation of the whole index list for a model that matters only if its
// score (*total / divisor at the end) falls below `bound`. Costs are not negative, so
// the running total never falls: once it shows the score cannot fall below bound (it is
// checked after every whole block of eight pairs), the costs and inliers stop being
// recorded and only the count goes on. Returns true when it kept recording to the end:
// then inliers, *count and *total are msacRange's. False: *count alone is complete.
inline bool msacBelowRange(const lynCorrespondences& corr, const float* H, float threshold, float divisor, float bound,
                           unsigned short* inliers, int* count, float* total) {
  const uint32_t n = corr.numIndices;
  uint32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    msacRange(corr, H, threshold, k, k + 8, inliers, count, total);
    if (*total / divisor >= bound) break;
  }
  if (k + 8 > n) {
    msacRange(corr, H, threshold, k, n, inliers, count, total);
    return true;
  }
  for (k += 8; k < n; ++k) {
    const Residual r = residual(corr, H, k);
    *count += r.e < r.w * (r.w * threshold);
  }
  return false;
}

#if defined(__AVX2__)
#define ZAZA_EVALUATE_AVX2 1
// The same as plainRange and msacRange over the whole index list, eight pairs a step.
bool plainAvx2(const lynCorrespondences& corr, const float* H, unsigned short* inliers, int* count);
bool msacAvx2(const lynCorrespondences& corr, const float* H, float threshold, unsigned short* inliers, int* count,
              float* total);
// The same as msacBelowRange.
bool msacBelowAvx2(const lynCorrespondences& corr, const float* H, float threshold, float divisor, float bound,
                   unsigned short* inliers, int* count, float* total);
#endif

#if defined(__aarch64__)
#define ZAZA_EVALUATE_NEON 1
// The same as plainRange, msacRange and msacBelowRange over the whole index list, four
// pairs a step.
bool plainNeon(const lynCorrespondences& corr, const float* H, unsigned short* inliers, int* count);
bool msacNeon(const lynCorrespondences& corr, const float* H, float threshold, unsigned short* inliers, int* count,
              float* total);
bool msacBelowNeon(const lynCorrespondences& corr, const float* H, float threshold, float divisor, float bound,
                   unsigned short* inliers, int* count, float* total);
#endif

}  // namespace evaluate_detail
}  // namespace zaza
