// The vector path of the warped tracker's window samples against the scalar definition:
// the same bytes and rounded positions, and the same refusal of non-finite positions.
#include "registration/warped_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "support/random_bytes.h"

namespace zaza {
namespace {

#if defined(ZAZA_WARPED_WINDOW_AVX2)

using namespace warped_window_detail;

std::vector<uint32_t> bitsOf(const std::vector<float>& v) {
  std::vector<uint32_t> bits(v.size());
  for (size_t i = 0; i < v.size(); ++i) std::memcpy(&bits[i], &v[i], sizeof(float));
  return bits;
}

TEST(WarpedWindowAvx2, EqualsTheScalarDefinition) {
  // A plane that is noisy on the left (busy neighbourhoods, nearest pixel) and smooth on
  // the right (bilinear); positions reach past every edge, so that the last column and
  // row and the clamping to 0 all take part, and include whole and half pixels.
  const int cols = 29, rows = 21;
  const size_t step = 32;
  // The allocation ends with the last row's last pixel, so that a read past it is caught.
  std::vector<unsigned char> bytes = zaza_test::randomBytes(step * (rows - 1) + cols, 5);
  for (int y = 0; y < rows; ++y) {
    for (int x = cols / 2; x < cols; ++x) bytes[y * step + x] = static_cast<unsigned char>(90 + 2 * x + y);
  }
  const Plane B{bytes.data(), step, cols, rows};
  const std::vector<std::vector<double>> models = {
      {1, 0, 0, 0, 1, 0, 0, 0, 1},
      {1.01, 0.02, -0.75, -0.015, 0.99, 1.5, 0, 0, 1},
      {0.97, 0.05, 2.25, -0.04, 1.03, -1.0, 2.0e-3, -1.0e-3, 1},
      {1, 0, 0, 0, 1, 0, 0.05, 0, -1},  // w = 0 at x = 20: some windows have an infinite position
  };
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> coord(-4.0, 34.0);
  for (const auto& H : models) {
    for (int n = 0; n <= 37; ++n) {
      std::vector<double> X(n), Y(n);
      for (int i = 0; i < n; ++i) {
        X[i] = rng() % 3 == 0 ? std::round(2 * coord(rng)) / 2 : coord(rng);
        Y[i] = rng() % 3 == 0 ? std::round(2 * coord(rng)) / 2 : coord(rng);
      }
      std::vector<uint8_t> want(n, 7), got(n, 7);
      std::vector<float> wantX(n, -1), wantY(n, -1), gotX(n, -1), gotY(n, -1);
      const bool wantOk =
          sampleWindowReference(B, H.data(), X.data(), Y.data(), n, want.data(), wantX.data(), wantY.data());
      const bool gotOk = sampleWindowAvx2(B, H.data(), X.data(), Y.data(), n, got.data(), gotX.data(), gotY.data());
      ASSERT_EQ(gotOk, wantOk) << "h[6] " << H[6] << " n " << n;
      if (!wantOk) continue;  // the outputs are then only partly written
      EXPECT_EQ(got, want) << "h[6] " << H[6] << " n " << n;
      EXPECT_EQ(bitsOf(gotX), bitsOf(wantX)) << "h[6] " << H[6] << " n " << n;
      EXPECT_EQ(bitsOf(gotY), bitsOf(wantY)) << "h[6] " << H[6] << " n " << n;
    }
  }
}

#endif

}  // namespace
}  // namespace zaza
