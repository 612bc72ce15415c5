// A vector path of the warp's row kernels against their scalar definitions: random
// planes and homographies, rows of every width 0 to 80 at every start offset modulo 4.
// Shared by the AVX2 test and the AArch64 check of the NEON path; free of OpenCV.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/warp_rows.h"
#include "support/random_bytes.h"

namespace zaza_test {

// A plane of random bytes, W x H with a stride of W + pad, whose allocation ends with
// the last row's last byte.
struct WarpPlane {
  unsigned width, height, stride;
  std::vector<unsigned char> bytes;
  WarpPlane(unsigned w, unsigned h, unsigned pad, uint32_t seed)
      : width(w), height(h), stride(w + pad), bytes(randomBytes(h ? std::size_t{w + pad} * (h - 1) + w : 0, seed)) {}
};

// The byte `offset` bytes past the first 4-byte boundary in buf: a row starting there
// has a luma prefix of (4 - offset) % 4 columns.
inline unsigned char* pastBoundary(std::vector<unsigned char>& buf, unsigned offset) {
  return buf.data() + (4 - reinterpret_cast<uintptr_t>(buf.data()) % 4) % 4 + offset;
}

// Homographies of every kind the warp meets: identity, shifts, zooms, mild and strong
// perspective, and maps whose denominator crosses zero inside the row.
inline std::vector<std::vector<float>> warpHomographies(uint32_t seed, int count) {
  std::vector<std::vector<float>> hs = {
      {1, 0, 0, 0, 1, 0, 0, 0, 1},           {1, 0, 0.5f, 0, 1, 0.5f, 0, 0, 1},
      {1, 0, -0.75f, 0, 1, -1.25f, 0, 0, 1}, {1.01f, 0.02f, -3.3f, -0.015f, 0.99f, 2.7f, 1e-4f, -2e-4f, 1},
      {1, 0, 0, 0, 1, 0, 0.1f, 0, -2},    // the denominator passes through zero
      {1, 0, 0, 0, 1, 0, 0.125f, 0, -2},  // ... and is exactly zero at column 16
      {1, 0, 0, 0, 1, 0, 0, 0, 0},        // x / 0 everywhere
      {0, 0, 0, 0, 0, 0, 0, 0, 0},        // 0 / 0 everywhere
  };
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> near(-1.0f, 1.0f);
  for (int i = 0; i < count; ++i) {
    const float s = 0.05f * near(rng);
    hs.push_back({1 + s, 0.1f * near(rng), 20 * near(rng), 0.1f * near(rng), 1 - s, 20 * near(rng), 2e-3f * near(rng),
                  2e-3f * near(rng), 1 + 0.1f * near(rng)});
  }
  return hs;
}

// A row kernel with the signature of the scalar definitions.
using WarpRowKernel = unsigned int (*)(const unsigned char*, unsigned int, unsigned int, unsigned int, const float*,
                                       unsigned int, unsigned int, unsigned char*);

inline void expectLumaRowsEqualTheReference(WarpRowKernel vec) {
  const unsigned sizes[][3] = {{37, 23, 5}, {64, 48, 0}, {5, 3, 1}, {3, 2, 0}, {1, 1, 0}, {4, 2, 0}, {90, 9, 3}};
  uint32_t seed = 11;
  for (const auto& size : sizes) {
    const WarpPlane src(size[0], size[1], size[2], seed++);
    for (const std::vector<float>& h : warpHomographies(seed++, 8)) {
      for (unsigned width = 0; width <= 80; ++width) {
        for (unsigned offset = 0; offset < 4; ++offset) {
          const unsigned y = (width * 7 + offset) % (size[1] + 4);
          std::vector<unsigned char> want(width + 8, 0x5A), got(want);
          // The row starts `offset` bytes after a 4-byte boundary, which sets the prefix.
          unsigned char* wrow = pastBoundary(want, offset);
          unsigned char* grow = pastBoundary(got, offset);
          zaza::warp_detail::lumaRowReference(src.bytes.data(), src.width, src.height, src.stride, h.data(), width, y,
                                              wrow);
          vec(src.bytes.data(), src.width, src.height, src.stride, h.data(), width, y, grow);
          ASSERT_EQ(got, want) << "source " << size[0] << "x" << size[1] << " width " << width << " offset " << offset
                               << " h[0] " << h[0];
        }
      }
    }
  }
}

inline void expectChromaRowsEqualTheReference(WarpRowKernel vec) {
  const unsigned sizes[][3] = {{19, 12, 2}, {32, 24, 0}, {2, 1, 0}, {1, 1, 0}, {3, 2, 1}};
  uint32_t seed = 23;
  for (const auto& size : sizes) {
    const WarpPlane src(2 * size[0], size[1], size[2], seed++);
    for (const std::vector<float>& h : warpHomographies(seed++, 8)) {
      for (unsigned pairs = 0; pairs <= 80; ++pairs) {
        for (unsigned offset = 0; offset < 4; ++offset) {
          const unsigned r = (pairs * 5 + offset) % (size[1] + 3);
          std::vector<unsigned char> want(2 * pairs + 8, 0x5A), got(want);
          zaza::warp_detail::chromaRowReference(src.bytes.data(), size[0], size[1], src.stride, h.data(), pairs, r,
                                                want.data() + offset);
          vec(src.bytes.data(), size[0], size[1], src.stride, h.data(), pairs, r, got.data() + offset);
          ASSERT_EQ(got, want) << "source " << size[0] << "x" << size[1] << " pairs " << pairs << " offset " << offset;
        }
      }
    }
  }
}

}  // namespace zaza_test
