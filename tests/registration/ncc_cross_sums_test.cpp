// The vector cross sums of the NCC scan equal the reference.
#include "registration/ncc_cross_sums.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace zaza {
namespace {

TEST(NccCrossSums, VectorPathEqualsReference) {
  std::mt19937 rng(8);
  for (int count = 0; count <= 40; ++count) {
    for (int offset = 0; offset < 16; ++offset) {
      const ptrdiff_t stride = count + 7 + offset + static_cast<ptrdiff_t>(rng() % 9);
      // Exactly the bytes read: eight rows, the last one ending at column count + 6.
      std::vector<uint8_t> window(offset + 7 * stride + count + 7);
      std::vector<uint8_t> patch(64);
      const bool extreme = offset % 4 == 0;  // all 255: the largest sums
      for (auto& p : window) p = extreme ? 255 : static_cast<uint8_t>(rng());
      for (auto& p : patch) p = extreme ? 255 : static_cast<uint8_t>(rng());
      std::vector<int32_t> want(count + 1, -7), got(count + 1, -7);
      nccCrossSumsRef(patch.data(), window.data() + offset, stride, count, want.data());
      nccCrossSums(patch.data(), window.data() + offset, stride, count, got.data());
      ASSERT_EQ(want, got) << "count " << count << ", offset " << offset;
      if (extreme && count > 0) {
        ASSERT_EQ(got[0], 64 * 255 * 255);
      }
      ASSERT_EQ(got[count], -7);
    }
  }
}

}  // namespace
}  // namespace zaza
