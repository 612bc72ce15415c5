// What every path of the luma row kernel must give, whatever its layout: an identity
// map reproduces the plane, a flat plane stays flat, and every sample lies within one
// level of the exact bilinear value without bias. Shared by the x86 tests and the
// AArch64 check of the NEON path; free of OpenCV.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/warp_rows.h"
#include "engine/warp_rows_vector_check.h"

namespace zaza_test {

// Row y of the plane through the kernel into a row starting `offset` bytes past a
// 4-byte boundary (which sets the prefix), returned without the padding.
inline std::vector<unsigned char> warpLumaRow(WarpRowKernel kernel, const WarpPlane& src, const float* h,
                                              unsigned width, unsigned y, unsigned offset) {
  std::vector<unsigned char> buf(width + 8, 0x5A);
  unsigned char* row = pastBoundary(buf, offset);
  kernel(src.bytes.data(), src.width, src.height, src.stride, h, width, y, row);
  return std::vector<unsigned char>(row, row + width);
}

// The identity: every pixel as it is, except the last column and row, which have no
// right or lower neighbour and are 0. Rows at every start offset, so prefix, groups and
// tail all take part.
inline void expectIdentityReproducesThePlane(WarpRowKernel kernel) {
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const unsigned sizes[][3] = {{37, 23, 5}, {260, 6, 0}, {9, 4, 3}};
  uint32_t seed = 41;
  for (const auto& size : sizes) {
    const WarpPlane src(size[0], size[1], size[2], seed++);
    for (unsigned y = 0; y < src.height; ++y) {
      for (unsigned offset = 0; offset < 4; ++offset) {
        const std::vector<unsigned char> row = warpLumaRow(kernel, src, identity, src.width, y, offset);
        for (unsigned x = 0; x < src.width; ++x) {
          const int want = x + 1 == src.width || y + 1 == src.height ? 0 : src.bytes[y * src.stride + x];
          ASSERT_EQ(row[x], want) << src.width << "x" << src.height << " at (" << x << ", " << y << ") offset "
                                  << offset;
        }
      }
    }
  }
}

// Maps under which output (x, y), x and y in 0 .. 255, reads source position
// (xi + fx / 256, yi + fy / 256) with every pair (fx, fy) once: a zoom by 257/256 gives
// fx = x, fy = y at xi = x, yi = y (consecutive lanes close together), its mirror in x
// gives fx = 255 - x at xi = 255 - x (lanes running backwards). All positions are exact
// in single precision and the denominator is 1.
struct FractionMap {
  const char* name;
  float h[9];
  unsigned xi(unsigned x) const { return h[0] > 0 ? x : 255 - x; }
  unsigned fx(unsigned x) const { return h[0] > 0 ? x : 255 - x; }
};
inline std::vector<FractionMap> fractionMaps() {
  const float z = 257.0f / 256.0f;
  return {{"zoom", {z, 0, 0, 0, z, 0, 0, 0, 1}}, {"mirrored zoom", {-z, 0, 255 * z, 0, z, 0, 0, 0, 1}}};
}

// Every (fx, fy) on planes of 260 x 260: flat planes of the extreme and middle values
// stay exactly flat; on random planes and on planes of random 0 and 255 every sample is
// within 1 of the exact bilinear value, and on random planes the mean error is within
// +-0.05.
inline void expectBilinearOnEveryFraction(WarpRowKernel kernel) {
  const unsigned side = 260;
  for (const FractionMap& map : fractionMaps()) {
    for (int v : {0, 1, 127, 128, 254, 255}) {
      WarpPlane src(side, side, 0, 1);
      src.bytes.assign(src.bytes.size(), static_cast<unsigned char>(v));
      for (unsigned y = 0; y < 256; ++y) {
        const std::vector<unsigned char> row = warpLumaRow(kernel, src, map.h, 256, y, y % 4);
        for (unsigned x = 0; x < 256; ++x)
          ASSERT_EQ(row[x], v) << map.name << " flat " << v << " at " << x << ", " << y;
      }
    }

    for (const bool extremes : {false, true}) {
      WarpPlane src(side, side, 3, extremes ? 7 : 8);
      if (extremes) {
        for (unsigned char& b : src.bytes) b = b & 1 ? 255 : 0;
      }
      double sumError = 0;
      for (unsigned y = 0; y < 256; ++y) {
        const std::vector<unsigned char> row = warpLumaRow(kernel, src, map.h, 256, y, y % 4);
        for (unsigned x = 0; x < 256; ++x) {
          const unsigned char* p = src.bytes.data() + y * src.stride + map.xi(x);
          const double fx = map.fx(x) / 256.0, fy = y / 256.0;
          const double exact =
              (1 - fy) * ((1 - fx) * p[0] + fx * p[1]) + fy * ((1 - fx) * p[src.stride] + fx * p[src.stride + 1]);
          const double error = row[x] - exact;
          sumError += error;
          ASSERT_LE(std::fabs(error), 1.0) << map.name << (extremes ? " 0/255" : " random") << " fx " << map.fx(x)
                                           << " fy " << y << ": " << int{row[x]} << " for " << exact;
        }
      }
      if (!extremes) {
        EXPECT_LE(std::fabs(sumError / (256.0 * 256.0)), 0.05) << map.name << ": mean error " << sumError / 65536;
      }
    }
  }
}

}  // namespace zaza_test
