// A vector path of the variance classification's row kernels against their scalar
// definitions: every width 0 to 70 at start offsets 0 to 3, integral rows above that
// hold large sums (so that the float additions round), differences of every size in
// both directions, window sums of any magnitude, and limits and gains that put the
// variances on every side of them (not-a-number and infinities included). Shared by
// the AVX2 test and the AArch64 check of the NEON path; free of OpenCV.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "blending/variance_rows.h"

namespace zaza_test {

struct VarianceRowKernels {
  void (*absDiffIntegral)(const uint8_t*, const uint8_t*, unsigned int, const float*, const uint32_t*, float*,
                          uint32_t*);
  uint32_t (*classes)(const float*, const float*, const uint32_t*, const uint32_t*, unsigned int,
                      const zaza::WindowVarianceLimits&, uint8_t*, uint8_t*);
};

inline void expectVarianceRowsEqualTheReference(const VarianceRowKernels& vec) {
  namespace detail = zaza::variance_rows_detail;
  std::mt19937 rng(17);
  const auto bytes = [&rng](unsigned n, int spread) {
    std::vector<uint8_t> v(n + 4);
    for (uint8_t& b : v) b = static_cast<uint8_t>(128 + static_cast<int>(rng() % (2 * spread + 1)) - spread);
    return v;
  };
  const auto words = [&rng](unsigned n) {
    std::vector<uint32_t> v(n + 4);
    for (uint32_t& w : v) w = rng();
    return v;
  };
  const auto floats = [&rng](unsigned n, float scale) {
    std::vector<float> v(n + 4);
    for (float& f : v) f = static_cast<float>(rng() % 100000) / 100000.0f * scale;
    return v;
  };
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();

  for (unsigned width = 0; width <= 70; ++width) {
    for (unsigned offset = 0; offset < 4; ++offset) {
      const int spread = static_cast<int>(1 + (width * 4 + offset) % 128);
      const std::vector<uint8_t> frame = bytes(width, spread), anchor = bytes(width, spread);
      const std::vector<float> sumsAbove = floats(width + 1, width % 2 ? 3e8f : 1e5f);
      const std::vector<uint32_t> squaresAbove = words(width + 1);
      std::vector<float> wantSums(width + 8, -1.0f), gotSums(wantSums);
      std::vector<uint32_t> wantSquares(width + 8, 0x5a5a5a5au), gotSquares(wantSquares);
      detail::absDiffIntegralReference(frame.data() + offset, anchor.data() + offset, width, sumsAbove.data() + offset,
                                       squaresAbove.data() + offset, wantSums.data() + offset,
                                       wantSquares.data() + offset);
      vec.absDiffIntegral(frame.data() + offset, anchor.data() + offset, width, sumsAbove.data() + offset,
                          squaresAbove.data() + offset, gotSums.data() + offset, gotSquares.data() + offset);
      ASSERT_EQ(0, std::memcmp(wantSums.data(), gotSums.data(), wantSums.size() * sizeof(float)))
          << "integral sums, width " << width << " offset " << offset;
      ASSERT_EQ(wantSquares, gotSquares) << "integral squares, width " << width << " offset " << offset;

      // Window sums of a few hundred to a few million, and now and then any 32 bits.
      const std::vector<float> top = floats(width + 15, 3e6f), bottom = floats(width + 15, 3e6f);
      std::vector<uint32_t> squaresTop = words(width + 15), squaresBottom = words(width + 15);
      if (offset != 3) {
        for (uint32_t& w : squaresTop) w %= 1u << 24;
        for (uint32_t& w : squaresBottom) w %= 1u << 24;
      }
      const zaza::WindowVarianceLimits limitSets[] = {
          {1.0f, 2000.0f, 8000.0f, 16000.0f}, {1.3f, 500.0f, 501.0f, 1002.0f}, {0.7f, 9000.0f, 3000.0f, 6000.0f},
          {nan, 100.0f, 200.0f, 400.0f},      {1.0f, 0.0f, 0.0f, 0.0f},        {inf, 1.0f, 2.0f, inf},
      };
      for (const zaza::WindowVarianceLimits& limits : limitSets) {
        const std::vector<uint8_t> markerStart = bytes(width, 127);
        std::vector<uint8_t> wantClasses(width + 8, 0x5a), gotClasses(wantClasses);
        std::vector<uint8_t> wantMarker(markerStart), gotMarker(markerStart);
        const uint32_t wantCount = detail::classesReference(
            top.data() + offset, bottom.data() + offset, squaresTop.data() + offset, squaresBottom.data() + offset,
            width, limits, wantClasses.data() + offset, wantMarker.data() + offset);
        const uint32_t gotCount = vec.classes(top.data() + offset, bottom.data() + offset, squaresTop.data() + offset,
                                              squaresBottom.data() + offset, width, limits, gotClasses.data() + offset,
                                              gotMarker.data() + offset);
        ASSERT_EQ(wantClasses, gotClasses)
            << "classes, width " << width << " offset " << offset << " low " << limits.low;
        ASSERT_EQ(wantMarker, gotMarker) << "marker, width " << width << " offset " << offset << " low " << limits.low;
        ASSERT_EQ(wantCount, gotCount) << "count, width " << width << " offset " << offset;
      }
    }
  }
}

}  // namespace zaza_test
