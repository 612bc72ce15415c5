// NEON path of the homography evaluations: four pairs a step with the arithmetic of the
// scalar residual lane by lane (no fused operations), the inliers appended in list
// order without branches, and the MSAC costs added one by one in list order, since the
// order of those additions changes the score.
#include "registration/homography_evaluate.h"

#if defined(ZAZA_EVALUATE_NEON)

#include <arm_neon.h>

namespace zaza {
namespace evaluate_detail {
namespace {

struct Points4 {
  float32x4_t x, y, u, v;
};

// The (x, y) points of four list entries, lanes in order.
inline void loadPoints(const float* base, uint32_t step, const uint16_t* indices, float32x4_t& x, float32x4_t& y) {
  const float32x4_t p01 = vcombine_f32(vld1_f32(base + static_cast<size_t>(indices[0]) * step),
                                       vld1_f32(base + static_cast<size_t>(indices[1]) * step));
  const float32x4_t p23 = vcombine_f32(vld1_f32(base + static_cast<size_t>(indices[2]) * step),
                                       vld1_f32(base + static_cast<size_t>(indices[3]) * step));
  x = vuzp1q_f32(p01, p23);
  y = vuzp2q_f32(p01, p23);
}

inline Points4 loadPairs(const lynCorrespondences& corr, uint32_t k) {
  Points4 p;
  loadPoints(corr.srcPoints, corr.srcStep, corr.indices + k, p.x, p.y);
  loadPoints(corr.dstPoints, corr.dstStep, corr.indices + k, p.u, p.v);
  return p;
}

struct Model {
  float32x4_t h[9];
  explicit Model(const float* H) {
    for (int i = 0; i < 9; ++i) h[i] = vdupq_n_f32(H[i]);
  }
};

// e and w of the four pairs, as residual() computes them.
inline void residual4(const Model& m, const Points4& p, float32x4_t& e, float32x4_t& w) {
  w = vaddq_f32(m.h[8], vaddq_f32(vmulq_f32(m.h[6], p.x), vmulq_f32(m.h[7], p.y)));
  const float32x4_t ex =
      vsubq_f32(vaddq_f32(m.h[2], vaddq_f32(vmulq_f32(m.h[0], p.x), vmulq_f32(m.h[1], p.y))), vmulq_f32(p.u, w));
  const float32x4_t ey =
      vsubq_f32(vaddq_f32(m.h[5], vaddq_f32(vmulq_f32(m.h[3], p.x), vmulq_f32(m.h[4], p.y))), vmulq_f32(p.v, w));
  e = vaddq_f32(vmulq_f32(ex, ex), vmulq_f32(ey, ey));
}

// Appends the indices of entries k .. k + 3 whose lane of mask is set, in order.
inline void append(const uint16_t* indices, uint32_t k, uint32x4_t mask, unsigned short* inliers, int* count) {
  uint32_t bits[4];
  vst1q_u32(bits, vshrq_n_u32(mask, 31));
  int c = *count;
  for (int j = 0; j < 4; ++j) {
    inliers[c] = indices[k + j];
    c += static_cast<int>(bits[j]);
  }
  *count = c;
}

inline int lanesSet(uint32x4_t mask) { return static_cast<int>(vaddvq_u32(vshrq_n_u32(mask, 31))); }

// The pairs' costs added to sum one by one, in list order.
inline float addCosts(float sum, float32x4_t cost) {
  sum += vgetq_lane_f32(cost, 0);
  sum += vgetq_lane_f32(cost, 1);
  sum += vgetq_lane_f32(cost, 2);
  return sum + vgetq_lane_f32(cost, 3);
}

inline float32x4_t costs(float32x4_t e, float32x4_t w, uint32x4_t inlier) {
  return vbslq_f32(inlier, vdivq_f32(e, vmulq_f32(w, w)), vdupq_n_f32(1.0f));
}

}  // namespace

bool plainNeon(const lynCorrespondences& corr, const float* H, unsigned short* inliers, int* count) {
  const uint32_t n = corr.numIndices;
  const Model m(H);
  uint32x4_t all = vdupq_n_u32(~0u);
  uint32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    float32x4_t e, w;
    residual4(m, loadPairs(corr, k), e, w);
    const uint32x4_t inlier = vcltq_f32(e, vmulq_f32(w, w));
    all = vandq_u32(all, inlier);
    append(corr.indices, k, inlier, inliers, count);
  }
  const bool rest = plainRange(corr, H, k, n, inliers, count);
  return vminvq_u32(all) != 0 && rest;
}

bool msacNeon(const lynCorrespondences& corr, const float* H, float threshold, unsigned short* inliers, int* count,
              float* total) {
  const uint32_t n = corr.numIndices;
  const Model m(H);
  const float32x4_t t = vdupq_n_f32(threshold);
  uint32x4_t all = vdupq_n_u32(~0u);
  float sum = *total;
  uint32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    float32x4_t e, w;
    residual4(m, loadPairs(corr, k), e, w);
    const uint32x4_t inlier = vcltq_f32(e, vmulq_f32(w, vmulq_f32(w, t)));
    all = vandq_u32(all, inlier);
    append(corr.indices, k, inlier, inliers, count);
    sum = addCosts(sum, costs(e, w, inlier));
  }
  *total = sum;
  const bool rest = msacRange(corr, H, threshold, k, n, inliers, count, total);
  return vminvq_u32(all) != 0 && rest;
}

bool msacBelowNeon(const lynCorrespondences& corr, const float* H, float threshold, float divisor, float bound,
                   unsigned short* inliers, int* count, float* total) {
  const uint32_t n = corr.numIndices;
  const Model m(H);
  const float32x4_t t = vdupq_n_f32(threshold);
  float sum = *total;
  uint32_t k = 0;
  bool recording = true;
  // Blocks of eight pairs as two steps of four, the bound checked after each block.
  for (; k + 8 <= n; k += 8) {
    for (uint32_t half = k; half < k + 8; half += 4) {
      float32x4_t e, w;
      residual4(m, loadPairs(corr, half), e, w);
      const uint32x4_t inlier = vcltq_f32(e, vmulq_f32(w, vmulq_f32(w, t)));
      if (!recording) {
        *count += lanesSet(inlier);
        continue;
      }
      append(corr.indices, half, inlier, inliers, count);
      sum = addCosts(sum, costs(e, w, inlier));
    }
    if (recording) recording = !(sum / divisor >= bound);
  }
  *total = sum;
  if (!recording) {
    for (; k < n; ++k) {
      const Residual r = residual(corr, H, k);
      *count += r.e < r.w * (r.w * threshold);
    }
    return false;
  }
  msacRange(corr, H, threshold, k, n, inliers, count, total);
  return true;
}

}  // namespace evaluate_detail
}  // namespace zaza

#endif  // ZAZA_EVALUATE_NEON
