// The NEON paths of the warp's row kernels, which use the reciprocal instructions, give
// the bytes of the scalar definitions, which use their portable forms: random planes and
// homographies, rows of every width 0 to 80 at every start offset modulo 4.
#include <gtest/gtest.h>

#include "engine/reciprocal_straddle.h"
#include "engine/warp_rows.h"

#if defined(ZAZA_WARP_NEON)

#include <cstdint>
#include <random>
#include <vector>

namespace zaza {
namespace {

// A plane of random bytes, W x H with a stride of W + pad, whose allocation ends with
// the last row's last byte.
struct Plane {
  unsigned width, height, stride;
  std::vector<unsigned char> bytes;
  Plane(unsigned w, unsigned h, unsigned pad, std::mt19937& rng)
      : width(w), height(h), stride(w + pad), bytes(h ? size_t{w + pad} * (h - 1) + w : 0) {
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(rng() & 0xFF);
  }
};

std::vector<std::vector<float>> homographies(std::mt19937& rng, int count) {
  std::vector<std::vector<float>> hs = {
      {1, 0, 0, 0, 1, 0, 0, 0, 1},
      {1, 0, 0.5f, 0, 1, 0.5f, 0, 0, 1},
      {1.01f, 0.02f, -3.3f, -0.015f, 0.99f, 2.7f, 1e-4f, -2e-4f, 1},
      {1, 0, 0, 0, 1, 0, 0.1f, 0, -2},  // the denominator passes through zero
      {0, 0, 0, 0, 0, 0, 0, 0, 0},      // 0 / 0 everywhere
  };
  std::uniform_real_distribution<float> near(-1.0f, 1.0f);
  for (int i = 0; i < count; ++i) {
    const float s = 0.05f * near(rng);
    hs.push_back({1 + s, 0.1f * near(rng), 20 * near(rng), 0.1f * near(rng), 1 - s, 20 * near(rng), 2e-3f * near(rng),
                  2e-3f * near(rng), 1 + 0.1f * near(rng)});
  }
  return hs;
}

TEST(WarpRowsNeon, LumaEqualsTheReference) {
  std::mt19937 rng(31);
  const unsigned sizes[][3] = {{37, 23, 5}, {64, 48, 0}, {3, 2, 0}, {1, 1, 0}, {90, 9, 3}};
  for (const auto& size : sizes) {
    const Plane src(size[0], size[1], size[2], rng);
    for (const std::vector<float>& h : homographies(rng, 6)) {
      for (unsigned width = 0; width <= 80; ++width) {
        for (unsigned offset = 0; offset < 4; ++offset) {
          const unsigned y = (width * 7 + offset) % (size[1] + 4);
          std::vector<unsigned char> want(width + 8, 0x5A), got(want);
          unsigned char* wrow = want.data() + (4 - reinterpret_cast<uintptr_t>(want.data()) % 4) % 4 + offset;
          unsigned char* grow = got.data() + (4 - reinterpret_cast<uintptr_t>(got.data()) % 4) % 4 + offset;
          warp_detail::lumaRowReference(src.bytes.data(), src.width, src.height, src.stride, h.data(), width, y, wrow);
          warp_detail::lumaRowNeon(src.bytes.data(), src.width, src.height, src.stride, h.data(), width, y, grow);
          ASSERT_EQ(got, want) << "source " << size[0] << "x" << size[1] << " width " << width << " offset " << offset
                               << " h[0] " << h[0];
        }
      }
    }
  }
}

TEST(WarpRowsNeon, ChromaEqualsTheReference) {
  std::mt19937 rng(37);
  const unsigned sizes[][3] = {{19, 12, 2}, {32, 24, 0}, {1, 1, 0}, {3, 2, 1}};
  for (const auto& size : sizes) {
    const Plane src(2 * size[0], size[1], size[2], rng);
    for (const std::vector<float>& h : homographies(rng, 6)) {
      for (unsigned pairs = 0; pairs <= 80; ++pairs) {
        for (unsigned offset = 0; offset < 4; ++offset) {
          const unsigned r = (pairs * 5 + offset) % (size[1] + 3);
          std::vector<unsigned char> want(2 * pairs + 8, 0x5A), got(want);
          warp_detail::chromaRowReference(src.bytes.data(), size[0], size[1], src.stride, h.data(), pairs, r,
                                          want.data() + offset);
          warp_detail::chromaRowNeon(src.bytes.data(), size[0], size[1], src.stride, h.data(), pairs, r,
                                     got.data() + offset);
          ASSERT_EQ(got, want) << "source " << size[0] << "x" << size[1] << " pairs " << pairs << " offset " << offset;
        }
      }
    }
  }
}

// The groups take the refined estimate of the instructions, the other columns divide.
TEST(WarpRowsNeon, GroupsUseTheRefinedEstimateAndTheRestDivides) {
  const zaza_test::ReciprocalStraddle c = zaza_test::findReciprocalStraddle();
  ASSERT_TRUE(c.found);
  std::vector<unsigned char> out(16 + 4);
  unsigned char* row = out.data() + (4 - reinterpret_cast<uintptr_t>(out.data()) % 4) % 4 + 1;
  warp_detail::lumaRowNeon(c.plane.data(), 64, 2, 64, c.h, 9, 0, row);
  for (unsigned x = 0; x < 9; ++x) EXPECT_EQ(row[x], x >= 3 && x < 7 ? c.grouped : c.divided) << "column " << x;
}

}  // namespace
}  // namespace zaza

#endif  // ZAZA_WARP_NEON
