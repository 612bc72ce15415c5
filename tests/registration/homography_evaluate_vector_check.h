// A vector path of the homography evaluations against their scalar definitions: the
// same inliers in the same order, the same result and the same score bit for bit, and
// the bounded MSAC evaluation stopping only when the model cannot win. Shared by the
// AVX2 test and the AArch64 check of the NEON path; free of OpenCV.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "registration/homography_evaluate.h"

namespace zaza_test {

using PlainPath = bool (*)(const zaza::lynCorrespondences&, const float*, unsigned short*, int*);
using MsacPath = bool (*)(const zaza::lynCorrespondences&, const float*, float, unsigned short*, int*, float*);
using MsacBelowPath = bool (*)(const zaza::lynCorrespondences&, const float*, float, float, float, unsigned short*,
                               int*, float*);

// Points with a step of `step` floats, about half of them near the images of h, plus a
// few with non-finite coordinates; the index list shuffled, with some indices twice.
struct RandomPairSet {
  std::vector<float> src, dst;
  std::vector<uint16_t> indices;
  zaza::lynCorrespondences corr;
  RandomPairSet(const float* h, int points, int listed, uint32_t step, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> coord(-50.0f, 1300.0f), noise(-1.6f, 1.6f);
    src.assign(static_cast<size_t>(points) * step + 2, 7.0f);
    dst = src;
    for (int i = 0; i < points; ++i) {
      float* s = &src[static_cast<size_t>(i) * step];
      float* d = &dst[static_cast<size_t>(i) * step];
      s[0] = coord(rng), s[1] = coord(rng);
      const float w = h[6] * s[0] + h[7] * s[1] + h[8];
      d[0] = (h[0] * s[0] + h[1] * s[1] + h[2]) / w;
      d[1] = (h[3] * s[0] + h[4] * s[1] + h[5]) / w;
      if (rng() % 2) d[0] += noise(rng), d[1] += noise(rng);
      if (rng() % 3 == 0) d[rng() % 2] += 40.0f * noise(rng);
      if (rng() % 97 == 0) s[rng() % 2] = std::numeric_limits<float>::quiet_NaN();
      if (rng() % 89 == 0) d[rng() % 2] = std::numeric_limits<float>::infinity();
    }
    for (int k = 0; k < listed; ++k) indices.push_back(static_cast<uint16_t>(rng() % points));
    corr = {src.data(),
            dst.data(),
            step,
            step,
            static_cast<uint32_t>(points),
            indices.data(),
            static_cast<uint32_t>(listed)};
  }
};

inline uint32_t bitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

inline void expectEvaluationsEqualTheScalarDefinition(PlainPath plainPath, MsacPath msacPath) {
  const std::vector<std::vector<float>> models = {
      {1, 0, 0, 0, 1, 0, 0, 0, 1},
      {1.02f, 0.03f, 12.5f, -0.02f, 0.98f, -7.25f, 1.5e-5f, -2.0e-5f, 1},
      {1.1f, 0.2f, 1.5f, -0.1f, 0.9f, -0.75f, 1.0e-3f, -1.5e-3f, 1},  // w changes sign over the points
      {0, 0, 0, 0, 0, 0, 0, 0, 0},                                    // 0 / 0 for every pair
  };
  uint32_t seed = 3;
  for (const auto& h : models) {
    for (const uint32_t step : {2u, 3u}) {
      for (int listed = 0; listed <= 45; ++listed) {
        const RandomPairSet set(h.data(), 40, listed, step, seed++);
        SCOPED_TRACE(testing::Message() << "h[6] " << h[6] << " step " << step << " listed " << listed);
        std::vector<unsigned short> want(listed + 1, 0xBEEF), got(want);
        int wantCount = 0, gotCount = 0;
        EXPECT_EQ(plainPath(set.corr, h.data(), got.data(), &gotCount),
                  zaza::evaluate_detail::plainRange(set.corr, h.data(), 0, listed, want.data(), &wantCount));
        ASSERT_EQ(gotCount, wantCount);
        EXPECT_EQ(std::vector<unsigned short>(got.begin(), got.begin() + gotCount),
                  std::vector<unsigned short>(want.begin(), want.begin() + wantCount));
        for (const float threshold : {1.0f, 1.2f}) {
          float wantTotal = 0.375f, gotTotal = 0.375f;
          wantCount = gotCount = 0;
          EXPECT_EQ(msacPath(set.corr, h.data(), threshold, got.data(), &gotCount, &gotTotal),
                    zaza::evaluate_detail::msacRange(set.corr, h.data(), threshold, 0, listed, want.data(), &wantCount,
                                                     &wantTotal));
          ASSERT_EQ(gotCount, wantCount) << threshold;
          EXPECT_EQ(std::vector<unsigned short>(got.begin(), got.begin() + gotCount),
                    std::vector<unsigned short>(want.begin(), want.begin() + wantCount));
          EXPECT_EQ(bitsOf(gotTotal), bitsOf(wantTotal)) << threshold << ": " << gotTotal << " vs " << wantTotal;
        }
      }
    }
  }
}

inline void expectBoundedMsacEqualsTheScalarDefinition(MsacBelowPath msacBelowPath) {
  const float h[9] = {1.02f, 0.03f, 12.5f, -0.02f, 0.98f, -7.25f, 1.5e-5f, -2.0e-5f, 1};
  uint32_t seed = 40;
  for (int listed : {0, 7, 8, 9, 31, 64, 77}) {
    const RandomPairSet set(h, 80, listed, 2, seed++);
    std::vector<unsigned short> exact(listed + 1);
    int exactCount = 0;
    float exactTotal = 0.25f;
    zaza::evaluate_detail::msacRange(set.corr, h, 1.0f, 0, listed, exact.data(), &exactCount, &exactTotal);
    const float divisor = static_cast<float>(listed);
    const float exactScore = exactTotal / divisor;
    // Bounds above, at and below the exact score, and ones that the first blocks pass.
    for (const float bound : {exactScore * 2.0f, exactScore, exactScore * 0.999f, 0.3f, 0.05f, 0.0f}) {
      SCOPED_TRACE(testing::Message() << "listed " << listed << " bound " << bound);
      std::vector<unsigned short> want(listed + 1), got(want);
      int wantCount = 0, gotCount = 0;
      float wantTotal = 0.25f, gotTotal = 0.25f;
      const bool wantOpen =
          zaza::evaluate_detail::msacBelowRange(set.corr, h, 1.0f, divisor, bound, want.data(), &wantCount, &wantTotal);
      const bool gotOpen = msacBelowPath(set.corr, h, 1.0f, divisor, bound, got.data(), &gotCount, &gotTotal);
      EXPECT_EQ(gotOpen, wantOpen);
      EXPECT_EQ(wantCount, exactCount);
      EXPECT_EQ(gotCount, exactCount);
      if (wantOpen) {
        EXPECT_EQ(bitsOf(wantTotal), bitsOf(exactTotal));
        EXPECT_EQ(bitsOf(gotTotal), bitsOf(exactTotal));
        EXPECT_EQ(std::vector<unsigned short>(got.begin(), got.begin() + gotCount),
                  std::vector<unsigned short>(exact.begin(), exact.begin() + exactCount));
      } else {
        EXPECT_FALSE(exactScore < bound);  // stopping was safe: the model could not win
      }
    }
  }
}

}  // namespace zaza_test
