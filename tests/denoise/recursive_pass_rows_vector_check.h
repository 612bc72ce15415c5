// A vector path of the recursive-pass row kernels against their scalar definitions:
// random rows of every width 0 to 80 and a few long ones, at start offsets 0 to 3 and
// ending at a page end; the vertical step for every weight 0 .. 255 with every
// difference -32640 .. 32640, and the horizontal passes (one row, and two side by side)
// with every such pair at a step of their left-to-right pass. Shared by the AVX2 test and the AArch64 check of the
// NEON path; free of OpenCV.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "denoise/placed_rows.h"
#include "denoise/recursive_pass_rows.h"
#include "support/random_bytes.h"

namespace zaza_test {

struct RecursivePassRowKernels {
  void (*horizontal)(int16_t*, const uint8_t*, int, int);
  void (*horizontal2Rows)(int16_t*, const uint8_t*, int16_t*, const uint8_t*, int, int);
  void (*towardsRow)(int16_t*, const int16_t*, const uint8_t*, int, const int16_t*, const uint8_t*);
};

inline void expectHorizontalRowsAgree(const RecursivePassRowKernels& vec, const std::vector<int16_t>& row,
                                      const std::vector<uint8_t>& weights, int pixels, int channels, bool atPageEnd,
                                      unsigned offset) {
  PlacedRow<int16_t> got(row, atPageEnd, offset), want(row, atPageEnd, offset);
  PlacedRow<uint8_t> w(weights, atPageEnd, offset);
  vec.horizontal(got.data(), w.data(), pixels, channels);
  zaza::recursive_pass_detail::horizontalReference(want.data(), w.data(), pixels, channels);
  ASSERT_EQ(0, std::memcmp(got.data(), want.data(), row.size() * sizeof(int16_t))) << "one row";

  // The same row paired with a second one (other values, other weights, the other
  // placement): each comes out as it does alone.
  std::vector<int16_t> other(row.rbegin(), row.rend());
  std::vector<uint8_t> otherWeights(weights.rbegin(), weights.rend());
  PlacedRow<int16_t> got0(row, atPageEnd, offset), got1(other, !atPageEnd, 3 - offset), want1(other, false, 0);
  PlacedRow<uint8_t> w1(otherWeights, !atPageEnd, 3 - offset);
  vec.horizontal2Rows(got0.data(), w.data(), got1.data(), w1.data(), pixels, channels);
  zaza::recursive_pass_detail::horizontalReference(want1.data(), w1.data(), pixels, channels);
  ASSERT_EQ(0, std::memcmp(got0.data(), want.data(), row.size() * sizeof(int16_t))) << "first of two rows";
  ASSERT_EQ(0, std::memcmp(got1.data(), want1.data(), row.size() * sizeof(int16_t))) << "second of two rows";
}

inline void expectVerticalRowsAgree(const RecursivePassRowKernels& vec, const std::vector<int16_t>& row,
                                    const std::vector<int16_t>& neighbour, const std::vector<uint8_t>& weights,
                                    bool atPageEnd, unsigned offset) {
  const int n = static_cast<int>(row.size());
  PlacedRow<int16_t> got(row, atPageEnd, offset), want(row, atPageEnd, offset), b(neighbour, atPageEnd, offset);
  PlacedRow<uint8_t> w(weights, atPageEnd, offset);
  vec.towardsRow(got.data(), b.data(), w.data(), n, nullptr, nullptr);
  zaza::recursive_pass_detail::towardsRowReference(want.data(), b.data(), w.data(), n);
  ASSERT_EQ(0, std::memcmp(got.data(), want.data(), row.size() * sizeof(int16_t)));
  // The rows fetched ahead (here the neighbour and the weights themselves) change nothing.
  PlacedRow<int16_t> gotAhead(row, atPageEnd, offset);
  vec.towardsRow(gotAhead.data(), b.data(), w.data(), n, b.data(), w.data());
  ASSERT_EQ(0, std::memcmp(gotAhead.data(), want.data(), row.size() * sizeof(int16_t))) << "with rows ahead";
}

inline void expectRecursivePassRowsEqualTheReference(const RecursivePassRowKernels& vec) {
  uint32_t seed = 17;
  for (int width : checkedRowWidths()) {
    for (unsigned offset = 0; offset < 4; ++offset) {
      for (int atPageEnd = 0; atPageEnd < 2; ++atPageEnd) {
        SCOPED_TRACE(testing::Message() << "width " << width << " offset " << offset << " page end " << atPageEnd);
        const size_t n = static_cast<size_t>(width);
        // Image values (0 .. 32640) and any 16-bit values, whose differences wrap alike.
        for (int full = 0; full < 2; ++full) {
          const int lo = full ? -32768 : 0, hi = full ? 32767 : 32640;
          // width pixels of eight lanes, width - 1 links; and, for the other channel
          // counts, width values of one lane.
          const size_t links = n == 0 ? 0 : n - 1;
          const uint32_t s = seed;
          seed += 7;
          expectHorizontalRowsAgree(vec, randomWords(8 * n, s, lo, hi), randomBytes(8 * links, s + 1), width, 8,
                                    atPageEnd, offset);
          expectHorizontalRowsAgree(vec, randomWords(n, s + 2, lo, hi), randomBytes(links, s + 3), width, 1, atPageEnd,
                                    offset);
          expectVerticalRowsAgree(vec, randomWords(n, s + 4, lo, hi), randomWords(n, s + 5, lo, hi),
                                  randomBytes(n, s + 6), atPageEnd, offset);
        }
      }
    }
  }

  // Every weight with every difference an image can hold: a = the difference's start
  // in 0 .. 32640 - |d| (varied), b = a + d.
  constexpr int kDiffs = 2 * 32640 + 1;
  std::vector<int16_t> a(kDiffs), b(kDiffs);
  for (int i = 0; i < kDiffs; ++i) {
    const int d = i - 32640;
    const int room = 32640 - (d < 0 ? -d : d);
    const int start = (d < 0 ? -d : 0) + (room == 0 ? 0 : (i * 7919) % (room + 1));
    a[i] = static_cast<int16_t>(start);
    b[i] = static_cast<int16_t>(start + d);
  }
  for (int w = 0; w < 256; ++w) {
    SCOPED_TRACE(testing::Message() << "vertical, w " << w);
    expectVerticalRowsAgree(vec, a, b, std::vector<uint8_t>(kDiffs, static_cast<uint8_t>(w)), false, 0);
  }
  // The horizontal passes over rows of pixel pairs whose inner link has the weight w
  // and whose links between pairs are 0: the left-to-right step of each pair then meets
  // exactly (w, b - a) in every lane.
  const int pairs = (kDiffs + 7) / 8;
  for (int w = 0; w < 256; ++w) {
    SCOPED_TRACE(testing::Message() << "horizontal, w " << w);
    std::vector<int16_t> row(2 * 8 * pairs);
    std::vector<uint8_t> links(8 * (2 * pairs - 1), 0);
    for (int p = 0; p < pairs; ++p) {
      for (int c = 0; c < 8; ++c) {
        const int i = (8 * p + c) % kDiffs;
        row[8 * (2 * p) + c] = b[i];
        row[8 * (2 * p + 1) + c] = a[i];
        links[8 * (2 * p) + c] = static_cast<uint8_t>(w);
      }
    }
    expectHorizontalRowsAgree(vec, row, links, 2 * pairs, 8, false, 0);
  }
}

}  // namespace zaza_test
