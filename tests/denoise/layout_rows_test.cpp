/*
 * Runs the row kernels on small inputs whose expected bytes can be worked out by hand, then, where
 * the AVX2 path is compiled in, compares that path with the scalar reference. Outputs sit in
 * guarded rows, so a write beyond the permitted bytes fails as surely as a wrong value.
 */
#include "denoise/layout_rows.h"

#include <gtest/gtest.h>

#include "support/guarded_buffer.h"
#include "support/random_bytes.h"

namespace zaza {
namespace {

using zaza_test::GuardedRow;

// A row of n bytes has n - 1 neighbour differences, so width 1 must write nothing.
TEST(LayoutRows, AbsGradientXWritesAllButTheLastByteAlsoInPlace) {
  for (int n : {1, 2, 17, 64}) {
    SCOPED_TRACE(n);
    const std::vector<unsigned char> src = zaza_test::randomBytes(static_cast<size_t>(n), 5u + n);
    GuardedRow out(static_cast<size_t>(n), 3);
    lynAbsImageGradientX(src.data(), n, out.data());
    EXPECT_TRUE(out.intactExcept(static_cast<size_t>(n - 1)));

    GuardedRow inPlace(static_cast<size_t>(n), 1);
    std::copy(src.begin(), src.end(), inPlace.data());
    lynAbsImageGradientX(inPlace.data(), n, inPlace.data());
    for (int x = 0; x + 1 < n; ++x) {
      EXPECT_EQ(out.data()[x], std::abs(src[x + 1] - src[x])) << x;
      EXPECT_EQ(inPlace.data()[x], out.data()[x]) << x;
    }
    // The last byte has no right neighbour, so in place it keeps its source value.
    EXPECT_EQ(inPlace.data()[n - 1], src[n - 1]);
  }
}

// The chroma write-back of one row: left pairs before the seam, right pairs after the
// overlap, nothing else; with rightFrom = k + 1 the right tile leaves its first pair.
TEST(LayoutRows, ChromaCoresOfOneRow) {
  const int n = 13, k = 6;  // tile width 13: Wc = 13
  std::vector<uint8_t> lanes(8 * n);
  for (int t = 0; t < n; ++t) {
    // Every byte is distinct and fits: the largest is 10 * 12 + 7 = 127.
    for (int c = 0; c < 8; ++c) lanes[8 * t + c] = static_cast<uint8_t>(10 * t + c);
  }
  for (int rightFrom : {k, k + 1}) {
    SCOPED_TRACE(rightFrom);
    GuardedRow left(2 * (n - k), 0), right(2 * (n - k), 0);
    lynDeinterleave8ChInto2ChPerRow<4>(lanes.data(), n, k, left.data(), right.data(), rightFrom);
    EXPECT_TRUE(left.intactExcept(2 * (n - k)));
    EXPECT_TRUE(right.intactExcept(2 * (n - k)));
    for (int t = 0; t < n - k; ++t) {
      EXPECT_EQ(left.data()[2 * t], 10 * t + 4);
      EXPECT_EQ(left.data()[2 * t + 1], 10 * t + 5);
    }
    for (int t = rightFrom; t < n; ++t) {
      // Output is indexed from k: t = 6 lands in pair 0 as 66, 67; starting at 7, the first write
      // is pair 1 with 76, 77.
      EXPECT_EQ(right.data()[2 * (t - k)], 10 * t + 6);
      EXPECT_EQ(right.data()[2 * (t - k) + 1], 10 * t + 7);
    }
    if (rightFrom == k + 1) {
      EXPECT_EQ(right.data()[0], GuardedRow::kPattern);
    }
  }
}

}  // namespace
}  // namespace zaza

#if defined(ZAZA_LAYOUT_AVX2)

#include "denoise/layout_rows_vector_check.h"

namespace zaza {
namespace {

TEST(LayoutRowsAvx2, EqualTheReference) {
  namespace d = layout_detail;
  // Initialised by position, so keep the struct's field order: takeEven and duplicateToPairs share
  // a signature, and swapping them would still compile.
  zaza_test::expectLayoutRowsEqualTheReference({&d::interleave8Avx2, &d::interleave4PairsAvx2, &d::deinterleave8Avx2,
                                                &d::deinterleavePairsAvx2, &d::widenBy128Avx2, &d::narrowBy128Avx2,
                                                &d::absGradientXAvx2, &d::absDiffAvx2, &d::takeEvenAvx2,
                                                &d::duplicateToPairsAvx2, &d::upsampleMaskAvx2});
}

}  // namespace
}  // namespace zaza

#endif  // ZAZA_LAYOUT_AVX2
