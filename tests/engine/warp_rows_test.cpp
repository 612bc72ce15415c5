#include "engine/warp_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/random_image.h"
#include "engine/reciprocal_straddle.h"

namespace zaza {
namespace {

using zaza_test::randomBytes;

// A plane of random bytes, W x H with a stride of W + pad, whose allocation ends with
// the last row's last byte.
struct Plane {
  unsigned width, height, stride;
  std::vector<unsigned char> bytes;
  Plane(unsigned w, unsigned h, unsigned pad, uint32_t seed)
      : width(w), height(h), stride(w + pad), bytes(randomBytes(h ? size_t{w + pad} * (h - 1) + w : 0, seed)) {}
};

// Homographies of every kind the warp meets: identity, shifts, zooms, mild and strong
// perspective, and maps whose denominator crosses zero inside the row.
std::vector<std::vector<float>> homographies(uint32_t seed, int count) {
  std::vector<std::vector<float>> hs = {
      {1, 0, 0, 0, 1, 0, 0, 0, 1},           {1, 0, 0.5f, 0, 1, 0.5f, 0, 0, 1},
      {1, 0, -0.75f, 0, 1, -1.25f, 0, 0, 1}, {1.01f, 0.02f, -3.3f, -0.015f, 0.99f, 2.7f, 1e-4f, -2e-4f, 1},
      {1, 0, 0, 0, 1, 0, 0.1f, 0, -2},  // the denominator passes through zero
      {0, 0, 0, 0, 0, 0, 0, 0, 0},      // 0 / 0 everywhere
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

#if defined(ZAZA_WARP_AVX2)
TEST(WarpRowsAvx2, LumaEqualsTheReferenceOnRandomRows) {
  const unsigned sizes[][3] = {{37, 23, 5}, {64, 48, 0}, {5, 3, 1}, {3, 2, 0}, {1, 1, 0}, {4, 2, 0}, {90, 9, 3}};
  uint32_t seed = 11;
  for (const auto& size : sizes) {
    const Plane src(size[0], size[1], size[2], seed++);
    for (const std::vector<float>& h : homographies(seed++, 8)) {
      for (unsigned width = 0; width <= 80; ++width) {
        for (unsigned offset = 0; offset < 4; ++offset) {
          const unsigned y = (width * 7 + offset) % (size[1] + 4);
          std::vector<unsigned char> want(width + 8, 0x5A), got(want);
          // The row starts `offset` bytes after a 4-byte boundary, which sets the prefix.
          unsigned char* base = want.data() + (4 - reinterpret_cast<uintptr_t>(want.data()) % 4) % 4;
          unsigned char* gbase = got.data() + (4 - reinterpret_cast<uintptr_t>(got.data()) % 4) % 4;
          warp_detail::lumaRowReference(src.bytes.data(), src.width, src.height, src.stride, h.data(), width, y,
                                        base + offset);
          warp_detail::lumaRowAvx2(src.bytes.data(), src.width, src.height, src.stride, h.data(), width, y,
                                   gbase + offset);
          ASSERT_EQ(got, want) << "source " << size[0] << "x" << size[1] << " width " << width << " offset " << offset
                               << " h[0] " << h[0];
        }
      }
    }
  }
}

TEST(WarpRowsAvx2, ChromaEqualsTheReferenceOnRandomRows) {
  const unsigned sizes[][3] = {{19, 12, 2}, {32, 24, 0}, {2, 1, 0}, {1, 1, 0}, {3, 2, 1}};
  uint32_t seed = 23;
  for (const auto& size : sizes) {
    const Plane src(2 * size[0], size[1], size[2], seed++);
    for (const std::vector<float>& h : homographies(seed++, 8)) {
      for (unsigned pairs = 0; pairs <= 80; ++pairs) {
        for (unsigned offset = 0; offset < 4; ++offset) {
          const unsigned r = (pairs * 5 + offset) % (size[1] + 3);
          std::vector<unsigned char> want(2 * pairs + 8, 0x5A), got(want);
          warp_detail::chromaRowReference(src.bytes.data(), size[0], size[1], src.stride, h.data(), pairs, r,
                                          want.data() + offset);
          warp_detail::chromaRowAvx2(src.bytes.data(), size[0], size[1], src.stride, h.data(), pairs, r,
                                     got.data() + offset);
          ASSERT_EQ(got, want) << "source " << size[0] << "x" << size[1] << " pairs " << pairs << " offset " << offset;
        }
      }
    }
  }
}
#endif

// The groups of four take the reciprocal from the estimate refined by Newton-Raphson
// steps, the columns outside them divide.
TEST(WarpRows, GroupsUseTheRefinedEstimateAndTheRestDivides) {
  const zaza_test::ReciprocalStraddle c = zaza_test::findReciprocalStraddle();
  ASSERT_TRUE(c.found);
  // A row starting 1 byte after a 4-byte boundary: columns 0..2 are the prefix, 3..6 the
  // first group, 7 and 8 the tail.
  std::vector<unsigned char> out(16 + 4);
  unsigned char* row = out.data() + (4 - reinterpret_cast<uintptr_t>(out.data()) % 4) % 4 + 1;
  for (auto kernel : {&warp_detail::lumaRowReference, &lyn1ChannelWarpPerspectiveBLu8LimYawPerRow}) {
    kernel(c.plane.data(), 64, 2, 64, c.h, 9, 0, row);
    for (unsigned x = 0; x < 9; ++x) EXPECT_EQ(row[x], x >= 3 && x < 7 ? c.grouped : c.divided) << "column " << x;
  }
}

// Rows narrower than the alignment prefix plus one group of four: every column is
// written, nothing past the row's end, with the identity's values.
TEST(WarpRows, NarrowRowsStayInsideTheRow) {
  const Plane src(16, 4, 0, 5);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (unsigned width = 0; width <= 8; ++width) {
    for (unsigned offset = 0; offset < 4; ++offset) {
      std::vector<unsigned char> luma(width + 12, 0x5A), chroma(2 * width + 12, 0x5A);
      unsigned char* row = luma.data() + (4 - reinterpret_cast<uintptr_t>(luma.data()) % 4) % 4 + offset;
      lyn1ChannelWarpPerspectiveBLu8LimYawPerRow(src.bytes.data(), 16, 4, 16, identity, width, 1, row);
      for (unsigned x = 0; x < width; ++x) EXPECT_EQ(row[x], (254 * src.bytes[16 + x]) >> 8) << width << " " << x;
      for (unsigned char* p = row + width; p < luma.data() + luma.size(); ++p) EXPECT_EQ(*p, 0x5A) << width;
      for (unsigned char* p = luma.data(); p < row; ++p) EXPECT_EQ(*p, 0x5A) << width;

      unsigned char* pairs = chroma.data() + offset;
      lyn2ChannelWarpPerspectiveNNu8PerRow(src.bytes.data(), 8, 4, 16, identity, width, 2, pairs);
      for (unsigned x = 0; x < 2 * width && x < 16; ++x) EXPECT_EQ(pairs[x], src.bytes[32 + x]) << width << " " << x;
      for (unsigned char* p = pairs + 2 * width; p < chroma.data() + chroma.size(); ++p) EXPECT_EQ(*p, 0x5A);
    }
  }
}

}  // namespace
}  // namespace zaza
