#include "registration/homography_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "registration/homography_evaluate.h"

namespace zaza {
namespace {

constexpr int kUnknowns = 8;

// Upper triangle of the normal matrix with the right-hand side as column 8.
template <typename T>
using Augmented = T[kUnknowns][kUnknowns + 1];

// The sums the normal equations are built from, one slot each.
enum Sum {
  kX,
  kY,
  kXX,
  kXY,
  kYY,
  kU,
  kV,
  kUX,
  kUY,
  kVX,
  kVY,
  kUXX,
  kUXY,
  kUYY,
  kVXX,
  kVXY,
  kVYY,
  kRXX,  // R = u^2 + v^2
  kRXY,
  kRYY,
  kRX,
  kRY,
  kSumCount
};

struct Pair {
  float x, y, u, v;
};

Pair pairAt(const lynCorrespondences& corr, uint32_t k) {
  const uint32_t i = corr.indices[k];
  const float* s = corr.srcPoints + static_cast<size_t>(i) * corr.srcStep;
  const float* d = corr.dstPoints + static_cast<size_t>(i) * corr.dstStep;
  return {s[0], s[1], d[0], d[1]};
}

void addTerms(const Pair& p, float* sums) {
  const float xx = p.x * p.x, xy = p.x * p.y, yy = p.y * p.y;
  const float r = p.u * p.u + p.v * p.v;
  sums[kX] += p.x;
  sums[kY] += p.y;
  sums[kXX] += xx;
  sums[kXY] += xy;
  sums[kYY] += yy;
  sums[kU] += p.u;
  sums[kV] += p.v;
  sums[kUX] += p.u * p.x;
  sums[kUY] += p.u * p.y;
  sums[kVX] += p.v * p.x;
  sums[kVY] += p.v * p.y;
  sums[kUXX] += p.u * xx;
  sums[kUXY] += p.u * xy;
  sums[kUYY] += p.u * yy;
  sums[kVXX] += p.v * xx;
  sums[kVXY] += p.v * xy;
  sums[kVYY] += p.v * yy;
  sums[kRXX] += r * xx;
  sums[kRXY] += r * xy;
  sums[kRYY] += r * yy;
  sums[kRX] += r * p.x;
  sums[kRY] += r * p.y;
}

// Single-precision sums: the whole groups of four pairs go to four partial sums (pair j
// to partial sum j mod 4), combined as (first + second) + (third + fourth); the pairs
// left over are then added one at a time.
void singleSums(const lynCorrespondences& corr, float* sums) {
  float partial[4][kSumCount] = {};
  const uint32_t grouped = corr.numIndices / 4 * 4;
  for (uint32_t k = 0; k < grouped; ++k) addTerms(pairAt(corr, k), partial[k % 4]);
  for (int s = 0; s < kSumCount; ++s) sums[s] = (partial[0][s] + partial[1][s]) + (partial[2][s] + partial[3][s]);
  for (uint32_t k = grouped; k < corr.numIndices; ++k) addTerms(pairAt(corr, k), sums);
}

// Normal equations of the rows [x y 1 0 0 0 -ux -uy | u] and [0 0 0 x y 1 -vx -vy | v].
void singleNormalEquations(const float* s, float n, Augmented<float>& a) {
  std::memset(a, 0, sizeof a);
  a[0][0] = s[kXX], a[0][1] = s[kXY], a[0][2] = s[kX], a[0][6] = -s[kUXX], a[0][7] = -s[kUXY], a[0][8] = s[kUX];
  a[1][1] = s[kYY], a[1][2] = s[kY], a[1][6] = -s[kUXY], a[1][7] = -s[kUYY], a[1][8] = s[kUY];
  a[2][2] = n, a[2][6] = -s[kUX], a[2][7] = -s[kUY], a[2][8] = s[kU];
  a[3][3] = s[kXX], a[3][4] = s[kXY], a[3][5] = s[kX], a[3][6] = -s[kVXX], a[3][7] = -s[kVXY], a[3][8] = s[kVX];
  a[4][4] = s[kYY], a[4][5] = s[kY], a[4][6] = -s[kVXY], a[4][7] = -s[kVYY], a[4][8] = s[kVY];
  a[5][5] = n, a[5][6] = -s[kVX], a[5][7] = -s[kVY], a[5][8] = s[kV];
  a[6][6] = s[kRXX], a[6][7] = s[kRXY], a[6][8] = -s[kRX];
  a[7][7] = s[kRYY], a[7][8] = -s[kRY];
}

// The five distinct diagonal entries must be positive and within a factor 10^8 of each
// other (their inverse square roots within 10^4).
bool wellConditioned(const Augmented<float>& a) {
  const float diagonal[5] = {a[0][0], a[1][1], a[2][2], a[6][6], a[7][7]};
  float lo = 0.0f, hi = 0.0f;
  for (int i = 0; i < 5; ++i) {
    if (!(diagonal[i] > 0.0f)) return false;
    const float r = 1.0f / std::sqrt(diagonal[i]);
    lo = i == 0 ? r : std::min(lo, r);
    hi = i == 0 ? r : std::max(hi, r);
  }
  return !(hi > 10000.0f * lo);
}

// Cholesky factorisation M = R^T R of the augmented upper triangle, row by row, then back
// substitution. False when a pivot is not positive.
template <typename T>
bool choleskySolve(Augmented<T>& a, T* h) {
  for (int k = 0; k < kUnknowns; ++k) {
    const T pivot = a[k][k];
    if (!(pivot > T(0))) return false;
    const T d = std::sqrt(pivot);
    a[k][k] = d;
    for (int j = k + 1; j <= kUnknowns; ++j) a[k][j] /= d;
    for (int i = k + 1; i < kUnknowns; ++i) {
      for (int j = i; j <= kUnknowns; ++j) a[i][j] -= a[k][i] * a[k][j];
    }
  }
  for (int k = kUnknowns - 1; k >= 0; --k) {
    T s = a[k][kUnknowns];
    for (int j = k + 1; j < kUnknowns; ++j) s -= a[k][j] * h[j];
    h[k] = s / a[k][k];
  }
  return true;
}

// Double-precision normal equations, pair by pair. The entries -ux, -uy, -vx, -vy of the
// rows are single-precision products; everything else is double.
void doubleNormalEquations(const lynCorrespondences& corr, Augmented<double>& a) {
  std::memset(a, 0, sizeof a);
  for (uint32_t k = 0; k < corr.numIndices; ++k) {
    const Pair p = pairAt(corr, k);
    const double x = p.x, y = p.y, u = p.u, v = p.v;
    const double first[kUnknowns + 1] = {x, y, 1.0, 0.0, 0.0, 0.0, -p.u * p.x, -p.u * p.y, u};
    const double second[kUnknowns + 1] = {0.0, 0.0, 0.0, x, y, 1.0, -p.v * p.x, -p.v * p.y, v};
    for (int i = 0; i < kUnknowns; ++i) {
      for (int j = i; j <= kUnknowns; ++j) a[i][j] += first[i] * first[j] + second[i] * second[j];
    }
  }
}

bool allFinite(const float* h, int n) {
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(h[i])) return false;
  }
  return true;
}

// True when the indexed points of one set lie on a line or on one point: their spread
// across the best-fitting line is below 1e-5 of the coordinates' magnitude, far below any
// usable geometry and far above the rounding of single-precision coordinates.
bool collinear(const float* points, uint32_t step, const uint16_t* indices, uint32_t count) {
  double mx = 0.0, my = 0.0, scale = 0.0;
  for (uint32_t k = 0; k < count; ++k) {
    const float* p = points + static_cast<size_t>(indices[k]) * step;
    mx += p[0], my += p[1];
    scale = std::max({scale, std::fabs(static_cast<double>(p[0])), std::fabs(static_cast<double>(p[1]))});
  }
  mx /= count, my /= count;
  double cxx = 0.0, cxy = 0.0, cyy = 0.0;
  for (uint32_t k = 0; k < count; ++k) {
    const float* p = points + static_cast<size_t>(indices[k]) * step;
    const double dx = p[0] - mx, dy = p[1] - my;
    cxx += dx * dx, cxy += dx * dy, cyy += dy * dy;
  }
  cxx /= count, cxy /= count, cyy /= count;
  // Smallest eigenvalue of the scatter matrix: the mean squared distance from the line.
  const double half = 0.5 * (cxx + cyy);
  const double radius = std::sqrt(0.25 * (cxx - cyy) * (cxx - cyy) + cxy * cxy);
  const double smallest = half - radius;
  if (!std::isfinite(smallest)) return true;
  const double tolerance = 1e-5 * scale;
  return smallest <= tolerance * tolerance;
}

void setUnsolved(float* H) {
  std::fill(H, H + 8, 0.0f);
  H[8] = 1.0f;
}

}  // namespace

HomographyFit fitHomography(const lynCorrespondences& corr, float* H) {
  if (corr.numIndices < 4) {
    std::fill(H, H + 9, 0.0f);
    return HomographyFit::kTooFew;
  }
  // No homography is determined by points on one line (or one point): report that
  // instead of a solution made of rounding noise.
  if (collinear(corr.srcPoints, corr.srcStep, corr.indices, corr.numIndices) ||
      collinear(corr.dstPoints, corr.dstStep, corr.indices, corr.numIndices)) {
    setUnsolved(H);
    return HomographyFit::kDegenerate;
  }

  float sums[kSumCount];
  singleSums(corr, sums);
  Augmented<float> single;
  singleNormalEquations(sums, static_cast<float>(corr.numIndices), single);
  float h[kUnknowns];
  if (wellConditioned(single) && choleskySolve(single, h) && allFinite(h, kUnknowns)) {
    std::copy(h, h + kUnknowns, H);
    H[8] = 1.0f;
    return HomographyFit::kSolvedSingle;
  }

  Augmented<double> wide;
  doubleNormalEquations(corr, wide);
  double hd[kUnknowns];
  if (!choleskySolve(wide, hd)) {
    setUnsolved(H);
    return HomographyFit::kUnsolved;
  }
  for (int i = 0; i < kUnknowns; ++i) H[i] = static_cast<float>(hd[i]);
  H[8] = 1.0f;
  if (!allFinite(H, kUnknowns)) {
    setUnsolved(H);
    return HomographyFit::kDegenerate;
  }
  return HomographyFit::kSolvedDouble;
}

void lynGeomHomographyFitf32(const lynCorrespondences* corr, float* H) { fitHomography(*corr, H); }

int lynGeomHomographyEvaluatef32(const lynCorrespondences* corr, const float* H, unsigned short* inliers, int* count) {
  *count = 0;
#if defined(ZAZA_EVALUATE_AVX2)
  const bool all = evaluate_detail::plainAvx2(*corr, H, inliers, count);
#elif defined(ZAZA_EVALUATE_NEON)
  const bool all = evaluate_detail::plainNeon(*corr, H, inliers, count);
#else
  const bool all = evaluate_detail::plainRange(*corr, H, 0, corr->numIndices, inliers, count);
#endif
  return all ? 0 : -1;
}

int lynGeomHomographyEvaluateMsacf32(const lynCorrespondences* corr, const float* H, float threshold,
                                     unsigned short* inliers, int* count, float* score) {
  *count = 0;
  float total = *score;
#if defined(ZAZA_EVALUATE_AVX2)
  const bool all = evaluate_detail::msacAvx2(*corr, H, threshold, inliers, count, &total);
#elif defined(ZAZA_EVALUATE_NEON)
  const bool all = evaluate_detail::msacNeon(*corr, H, threshold, inliers, count, &total);
#else
  const bool all = evaluate_detail::msacRange(*corr, H, threshold, 0, corr->numIndices, inliers, count, &total);
#endif
  // An empty set divides by zero on purpose: the score is then not finite and never
  // beats a real one.
  *score = total / static_cast<float>(corr->numIndices);
  return all ? 0 : -1;
}

}  // namespace zaza
