// AVX2 path of the homography evaluations: eight pairs a step with the arithmetic of
// the scalar residual lane by lane (no fused operations), the inliers appended in list
// order without branches, and the MSAC costs added one by one in list order, since the
// order of those additions changes the score.
#include "registration/homography_evaluate.h"

#if defined(ZAZA_EVALUATE_AVX2)

#include <immintrin.h>

namespace zaza {
namespace evaluate_detail {
namespace {

// Offsets of the eight points are int32 lanes: index * step must stay below 2^31.
constexpr uint32_t kMaxVectorStep = 32767;

struct Points8 {
  __m256 x, y, u, v;
};

// The (x, y) points at the eight float offsets, lanes in order: two 64-bit gathers of
// four points each, taken in the order the de-interleaving shuffle puts back.
inline void gatherPoints(const float* base, __m256i offsets, __m256& x, __m256& y) {
  const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
  const __m256i o = _mm256_permutevar8x32_epi32(offsets, order);
  const double* b = reinterpret_cast<const double*>(base);
  // The masked form with a zero source, since the plain one trips the compiler's
  // uninitialised-value warning.
  const __m256d zero = _mm256_setzero_pd(), all = _mm256_castsi256_pd(_mm256_set1_epi32(-1));
  const __m256 a = _mm256_castpd_ps(_mm256_mask_i32gather_pd(zero, b, _mm256_castsi256_si128(o), all, 4));
  const __m256 c = _mm256_castpd_ps(_mm256_mask_i32gather_pd(zero, b, _mm256_extracti128_si256(o, 1), all, 4));
  // a holds points 0, 1, 4, 5 and c points 2, 3, 6, 7, each as x, y.
  x = _mm256_shuffle_ps(a, c, 0x88);
  y = _mm256_shuffle_ps(a, c, 0xDD);
}

inline Points8 loadPoints(const lynCorrespondences& corr, uint32_t k) {
  const __m256i index = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(corr.indices + k)));
  Points8 p;
  gatherPoints(corr.srcPoints, _mm256_mullo_epi32(index, _mm256_set1_epi32(static_cast<int>(corr.srcStep))), p.x, p.y);
  gatherPoints(corr.dstPoints, _mm256_mullo_epi32(index, _mm256_set1_epi32(static_cast<int>(corr.dstStep))), p.u, p.v);
  return p;
}

struct Model {
  __m256 h[9];
  explicit Model(const float* H) {
    for (int i = 0; i < 9; ++i) h[i] = _mm256_set1_ps(H[i]);
  }
};

// e and w of the eight pairs, as residual() computes them.
inline void residual8(const Model& m, const Points8& p, __m256& e, __m256& w) {
  w = _mm256_add_ps(m.h[8], _mm256_add_ps(_mm256_mul_ps(m.h[6], p.x), _mm256_mul_ps(m.h[7], p.y)));
  const __m256 ex =
      _mm256_sub_ps(_mm256_add_ps(m.h[2], _mm256_add_ps(_mm256_mul_ps(m.h[0], p.x), _mm256_mul_ps(m.h[1], p.y))),
                    _mm256_mul_ps(p.u, w));
  const __m256 ey =
      _mm256_sub_ps(_mm256_add_ps(m.h[5], _mm256_add_ps(_mm256_mul_ps(m.h[3], p.x), _mm256_mul_ps(m.h[4], p.y))),
                    _mm256_mul_ps(p.v, w));
  e = _mm256_add_ps(_mm256_mul_ps(ex, ex), _mm256_mul_ps(ey, ey));
}

// Appends the indices of entries k .. k + 7 whose bit is set in mask, in order.
inline void append(const uint16_t* indices, uint32_t k, int mask, unsigned short* inliers, int* count) {
  int c = *count;
  for (int j = 0; j < 8; ++j) {
    inliers[c] = indices[k + j];
    c += (mask >> j) & 1;
  }
  *count = c;
}

bool vectorUsable(const lynCorrespondences& corr) {
  return corr.srcStep <= kMaxVectorStep && corr.dstStep <= kMaxVectorStep;
}

}  // namespace

bool plainAvx2(const lynCorrespondences& corr, const float* H, unsigned short* inliers, int* count) {
  const uint32_t n = corr.numIndices;
  if (!vectorUsable(corr)) return plainRange(corr, H, 0, n, inliers, count);
  const Model m(H);
  int all = 0xFF;
  uint32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    __m256 e, w;
    residual8(m, loadPoints(corr, k), e, w);
    const int mask = _mm256_movemask_ps(_mm256_cmp_ps(e, _mm256_mul_ps(w, w), _CMP_LT_OQ));
    all &= mask;
    append(corr.indices, k, mask, inliers, count);
  }
  const bool rest = plainRange(corr, H, k, n, inliers, count);
  return all == 0xFF && rest;
}

bool msacAvx2(const lynCorrespondences& corr, const float* H, float threshold, unsigned short* inliers, int* count,
              float* total) {
  const uint32_t n = corr.numIndices;
  if (!vectorUsable(corr)) return msacRange(corr, H, threshold, 0, n, inliers, count, total);
  const Model m(H);
  const __m256 t = _mm256_set1_ps(threshold);
  const __m256 one = _mm256_set1_ps(1.0f);
  int all = 0xFF;
  float sum = *total;
  uint32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    __m256 e, w;
    residual8(m, loadPoints(corr, k), e, w);
    const __m256 inlier = _mm256_cmp_ps(e, _mm256_mul_ps(w, _mm256_mul_ps(w, t)), _CMP_LT_OQ);
    const __m256 cost = _mm256_blendv_ps(one, _mm256_div_ps(e, _mm256_mul_ps(w, w)), inlier);
    const int mask = _mm256_movemask_ps(inlier);
    all &= mask;
    append(corr.indices, k, mask, inliers, count);
    alignas(32) float costs[8];
    _mm256_store_ps(costs, cost);
    for (int j = 0; j < 8; ++j) sum += costs[j];
  }
  *total = sum;
  const bool rest = msacRange(corr, H, threshold, k, n, inliers, count, total);
  return all == 0xFF && rest;
}

bool msacBelowAvx2(const lynCorrespondences& corr, const float* H, float threshold, float divisor, float bound,
                   unsigned short* inliers, int* count, float* total) {
  const uint32_t n = corr.numIndices;
  if (!vectorUsable(corr)) return msacBelowRange(corr, H, threshold, divisor, bound, inliers, count, total);
  const Model m(H);
  const __m256 t = _mm256_set1_ps(threshold);
  const __m256 one = _mm256_set1_ps(1.0f);
  float sum = *total;
  uint32_t k = 0;
  bool recording = true;
  for (; k + 8 <= n; k += 8) {
    __m256 e, w;
    residual8(m, loadPoints(corr, k), e, w);
    const __m256 inlier = _mm256_cmp_ps(e, _mm256_mul_ps(w, _mm256_mul_ps(w, t)), _CMP_LT_OQ);
    const int mask = _mm256_movemask_ps(inlier);
    if (!recording) {
      *count += __builtin_popcount(static_cast<unsigned>(mask));
      continue;
    }
    const __m256 cost = _mm256_blendv_ps(one, _mm256_div_ps(e, _mm256_mul_ps(w, w)), inlier);
    append(corr.indices, k, mask, inliers, count);
    alignas(32) float costs[8];
    _mm256_store_ps(costs, cost);
    for (int j = 0; j < 8; ++j) sum += costs[j];
    recording = !(sum / divisor >= bound);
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

#endif  // ZAZA_EVALUATE_AVX2
