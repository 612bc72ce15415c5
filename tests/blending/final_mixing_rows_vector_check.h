// A vector path of the final mixing's row kernels against their scalar definitions, on
// random rows of every width 0 to 80 (13 among them: one vector step and a scalar
// tail; for chroma, pairs), start offsets 0 to 3, every column range start 0 to 5, and
// weights over their whole ranges. Inputs hold exactly what the row needs, so the
// address sanitizer sees a read past their end; outputs carry guard bytes that must
// stay untouched. Shared by the AVX2 test and the AArch64 check of the NEON path; free
// of OpenCV.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "blending/final_mixing_rows.h"

namespace zaza_test {

struct MixingRowKernels {
  void (*anchorAverage)(unsigned char*, const unsigned char*, unsigned int);
  void (*balanceLuma)(unsigned char*, const unsigned char*, const unsigned char*, const unsigned char*, unsigned int,
                      unsigned int, unsigned int, unsigned int);
  // The chroma balancing as the library dispatches it (over the luma vector path).
  void (*balanceChroma)(unsigned char*, const unsigned char*, const unsigned char*, const unsigned char*, unsigned int,
                        unsigned int, unsigned int, unsigned int);
};

// `bytes` in an allocation of exactly offset + bytes.size().
struct ExactBytes {
  std::unique_ptr<unsigned char[]> storage;
  unsigned char* data;
  ExactBytes(const std::vector<unsigned char>& bytes, unsigned offset)
      : storage(new unsigned char[offset + bytes.size()]), data(storage.get() + offset) {
    for (size_t i = 0; i < bytes.size(); ++i) data[i] = bytes[i];
  }
};

inline std::vector<unsigned char> randomRow(std::mt19937& rng, unsigned n, unsigned hi = 255) {
  std::vector<unsigned char> v(n);
  for (auto& b : v) b = static_cast<unsigned char>(rng() % (hi + 1));
  return v;
}

inline void expectMixingRowsEqualTheReference(const MixingRowKernels& vec) {
  namespace detail = zaza::final_mixing_detail;
  std::mt19937 rng(23);
  for (unsigned n = 0; n <= 80; ++n) {
    for (unsigned offset = 0; offset < 4; ++offset) {
      const ExactBytes anchor(randomRow(rng, n), offset);
      std::vector<unsigned char> want = randomRow(rng, n + 8), got = want;  // 8 guard bytes
      detail::anchorAverageReference(want.data(), anchor.data, n);
      vec.anchorAverage(got.data(), anchor.data, n);
      ASSERT_EQ(got, want) << "averaging, n " << n << " offset " << offset;

      const ExactBytes denoised(randomRow(rng, n), 3 - offset);
      const ExactBytes weights(randomRow(rng, (n + 3) / 4), offset);
      for (unsigned colStart = 0; colStart <= 5 && colStart <= n; ++colStart) {
        const unsigned keep = rng() % 33, mix = rng() % 33;
        std::vector<unsigned char> wantB = randomRow(rng, n + 8), gotB = wantB;
        detail::balanceLumaReference(wantB.data(), anchor.data, denoised.data, weights.data, keep, mix, colStart, n);
        vec.balanceLuma(gotB.data(), anchor.data, denoised.data, weights.data, keep, mix, colStart, n);
        ASSERT_EQ(gotB, wantB) << "balancing, n " << n << " offset " << offset << " from " << colStart << " keep "
                               << keep << " mix " << mix;
      }

      // n pairs of chroma, a weight column per two pairs.
      const ExactBytes anchorVU(randomRow(rng, 2 * n), offset), denoisedVU(randomRow(rng, 2 * n), 3 - offset);
      const ExactBytes weightsVU(randomRow(rng, (n + 1) / 2), offset);
      for (unsigned colStart = 0; colStart <= 5 && colStart <= n; ++colStart) {
        const unsigned keep = rng() % 33, mix = rng() % 33;
        std::vector<unsigned char> wantC = randomRow(rng, 2 * n + 8), gotC = wantC;
        detail::balanceChromaReference(wantC.data(), anchorVU.data, denoisedVU.data, weightsVU.data, keep, mix,
                                       colStart, n);
        vec.balanceChroma(gotC.data(), anchorVU.data, denoisedVU.data, weightsVU.data, keep, mix, colStart, n);
        ASSERT_EQ(gotC, wantC) << "chroma balancing, n " << n << " offset " << offset << " from " << colStart
                               << " keep " << keep << " mix " << mix;
      }
    }
  }
}

// The extremes of every product: all 255 and all 0, every keep and mix weight.
inline void expectMixingRowsAtTheExtremes(const MixingRowKernels& vec) {
  namespace detail = zaza::final_mixing_detail;
  const unsigned n = 45;
  for (unsigned char v : {0, 255}) {
    for (unsigned char d : {0, 255}) {
      const std::vector<unsigned char> row(n, v), weights(12, 255 - v);
      for (unsigned keep = 0; keep <= 32; keep += 4) {
        for (unsigned mix = 0; mix <= 32; mix += 8) {
          std::vector<unsigned char> want(n, d), got(n, d);
          detail::balanceLumaReference(want.data(), row.data(), row.data(), weights.data(), keep, mix, 0, n);
          vec.balanceLuma(got.data(), row.data(), row.data(), weights.data(), keep, mix, 0, n);
          ASSERT_EQ(got, want) << int(v) << " " << int(d) << " " << keep << " " << mix;
          std::vector<unsigned char> wantC(n, d), gotC(n, d);
          detail::balanceChromaReference(wantC.data(), row.data(), row.data(), weights.data(), keep, mix, 0, n / 2);
          vec.balanceChroma(gotC.data(), row.data(), row.data(), weights.data(), keep, mix, 0, n / 2);
          ASSERT_EQ(gotC, wantC) << "chroma " << int(v) << " " << int(d) << " " << keep << " " << mix;
        }
      }
    }
  }
}

}  // namespace zaza_test
