// A vector path of the eight-lane layout's per-row kernels against their scalar
// definitions, on random rows of every width 0 to 80 and a few long ones, at start
// offsets 0 to 3 and ending at a page end: interleaving of eight rows and of four pair
// rows, the luma and chroma core extraction (the chroma one also into one shared
// output row, the middle pair of an odd width included), widening by 128 and the
// saturating rounding narrow over every 16-bit value, the differences (in place too),
// the even samples, the pair duplication and the mask upsampling (columns past the
// mask's last one included). Shared by the AVX2 test and the AArch64 check of the NEON
// path; free of OpenCV.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "denoise/layout_rows.h"
#include "denoise/placed_rows.h"
#include "support/guarded_buffer.h"
#include "support/random_bytes.h"

namespace zaza_test {

struct LayoutRowKernels {
  void (*interleave8)(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*,
                      const uint8_t*, const uint8_t*, int, uint8_t*);
  void (*interleave4Pairs)(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, int, uint8_t*);
  void (*deinterleave8)(const uint8_t*, int, int, int, int, uint8_t*, uint8_t*, uint8_t*, uint8_t*);
  void (*deinterleavePairs)(const uint8_t*, int, int, int, uint8_t*, uint8_t*, int);
  void (*widenBy128)(const uint8_t*, int, int16_t*);
  void (*narrowBy128)(const int16_t*, int, uint8_t*);
  void (*absGradientX)(const unsigned char*, int, unsigned char*);
  void (*absDiff)(const uint8_t*, const uint8_t*, int, uint8_t*);
  void (*takeEven)(const uint8_t*, int, uint8_t*);
  void (*duplicateToPairs)(const uint8_t*, int, uint8_t*);
  void (*upsampleMask)(const uint8_t*, int, int, bool, int, uint8_t*);
};

// Two guarded output rows, one per path, of `bytes` bytes at the same start offset.
struct OutputPair {
  GuardedRow got, want;
  OutputPair(size_t bytes, size_t offset) : got(bytes, offset), want(bytes, offset) {}
  // Both wrote the same bytes, and nothing outside the first `written` of them.
  ::testing::AssertionResult agree(size_t written) const {
    if (!got.intactExcept(written)) return ::testing::AssertionFailure() << "vector path wrote outside its row";
    if (!want.intactExcept(written)) return ::testing::AssertionFailure() << "scalar path wrote outside its row";
    if (std::memcmp(got.data(), want.data(), got.width()) != 0) return ::testing::AssertionFailure() << "bytes differ";
    return ::testing::AssertionSuccess();
  }
};

namespace layout_check {

namespace detail = zaza::layout_detail;

inline void interleaving(const LayoutRowKernels& vec, int width, bool atPageEnd, unsigned offset, uint32_t& seed) {
  const size_t n = static_cast<size_t>(width);
  std::vector<std::unique_ptr<PlacedRow<uint8_t>>> placed;
  uint8_t* rows[8];
  for (int k = 0; k < 8; ++k) {
    placed.push_back(std::make_unique<PlacedRow<uint8_t>>(randomBytes(n, seed++), atPageEnd, (offset + k) % 4));
    rows[k] = placed.back()->data();
  }
  OutputPair out(8 * n, offset);
  vec.interleave8(rows[0], rows[1], rows[2], rows[3], rows[4], rows[5], rows[6], rows[7], width, out.got.data());
  detail::interleave8Reference(rows[0], rows[1], rows[2], rows[3], rows[4], rows[5], rows[6], rows[7], width,
                               out.want.data());
  ASSERT_TRUE(out.agree(8 * n)) << "eight rows";

  uint8_t* pairs[4];
  for (int k = 0; k < 4; ++k) {
    placed.push_back(std::make_unique<PlacedRow<uint8_t>>(randomBytes(2 * n, seed++), atPageEnd, (offset + k) % 4));
    pairs[k] = placed.back()->data();
  }
  OutputPair out4(8 * n, offset);
  vec.interleave4Pairs(pairs[0], pairs[1], pairs[2], pairs[3], width, out4.got.data());
  detail::interleave4PairsReference(pairs[0], pairs[1], pairs[2], pairs[3], width, out4.want.data());
  ASSERT_TRUE(out4.agree(8 * n)) << "four pair rows";
}

// The luma cores of lanes base .. base + 3 of a row of q + e + 2o pixels, each lane into
// its own guarded row.
inline void lumaCores(const LayoutRowKernels& vec, int q, bool atPageEnd, unsigned offset, uint32_t& seed) {
  for (int o : {6, 7, 1}) {
    for (int e : {-1, 0, 1, 2}) {
      if (q + e < 0) continue;
      const int tileWidth = q + e + 2 * o;
      PlacedRow<uint8_t> row(randomBytes(8 * static_cast<size_t>(tileWidth), seed++), atPageEnd, offset);
      for (int base : {0, 4}) {
        SCOPED_TRACE(testing::Message() << "luma cores, o " << o << " e " << e << " base " << base);
        const size_t sizes[4] = {size_t(q), size_t(q), size_t(q), size_t(q + e)};
        OutputPair d0(sizes[0], offset), d1(sizes[1], 3 - offset), d2(sizes[2], offset), d3(sizes[3], 3 - offset);
        vec.deinterleave8(row.data(), base, q, o, e, d0.got.data(), d1.got.data(), d2.got.data(), d3.got.data());
        detail::deinterleave8Reference(row.data(), base, q, o, e, d0.want.data(), d1.want.data(), d2.want.data(),
                                       d3.want.data());
        ASSERT_TRUE(d0.agree(sizes[0]));
        ASSERT_TRUE(d1.agree(sizes[1]));
        ASSERT_TRUE(d2.agree(sizes[2]));
        ASSERT_TRUE(d3.agree(sizes[3]));
      }
    }
  }
}

// The chroma cores of a row of n pixels: into separate left and right rows, and, as the
// chroma write-back does, into one row of Wc pairs with the right tiles from pair
// floor(Wc / 2) (the middle pair of an odd Wc left to the left tile).
inline void chromaCores(const LayoutRowKernels& vec, int n, bool atPageEnd, unsigned offset, uint32_t& seed) {
  PlacedRow<uint8_t> row(randomBytes(8 * static_cast<size_t>(n), seed++), atPageEnd, offset);
  for (int base : {0, 4}) {
    for (int k : {6, 0, 3}) {
      for (int rightFrom : {k, k + 1}) {
        SCOPED_TRACE(testing::Message() << "chroma cores, base " << base << " k " << k << " from " << rightFrom);
        const size_t leftBytes = 2 * static_cast<size_t>(std::max(n - k, 0));
        const size_t rightBytes = leftBytes;
        const size_t rightSkip = 2 * static_cast<size_t>(std::min(rightFrom - k, std::max(n - k, 0)));
        OutputPair left(leftBytes, offset), right(rightBytes, 3 - offset);
        vec.deinterleavePairs(row.data(), base, n, k, left.got.data(), right.got.data(), rightFrom);
        detail::deinterleavePairsReference(row.data(), base, n, k, left.want.data(), right.want.data(), rightFrom);
        ASSERT_TRUE(left.agree(leftBytes));
        ASSERT_TRUE(right.agree(rightBytes));
        // The pairs before rightFrom - k are not the right tile's to write.
        for (size_t i = 0; i < rightSkip; ++i) ASSERT_EQ(GuardedRow::kPattern, right.got.data()[i]) << i;
      }
    }
    for (int odd = 0; odd < 2; ++odd) {
      const int wc = 2 * (n - 6) - odd;
      if (wc < 1) continue;
      SCOPED_TRACE(testing::Message() << "chroma row of " << wc << " pairs, base " << base);
      const int rightFrom = 6 + (wc & 1);
      OutputPair plane(2 * static_cast<size_t>(wc), offset);
      const size_t right = 2 * static_cast<size_t>(wc / 2);
      vec.deinterleavePairs(row.data(), base, n, 6, plane.got.data(), plane.got.data() + right, rightFrom);
      detail::deinterleavePairsReference(row.data(), base, n, 6, plane.want.data(), plane.want.data() + right,
                                         rightFrom);
      ASSERT_TRUE(plane.agree(2 * static_cast<size_t>(wc)));
    }
  }
}

inline void fixedPoint(const LayoutRowKernels& vec, int width, bool atPageEnd, unsigned offset, uint32_t& seed) {
  const size_t n = static_cast<size_t>(width);
  PlacedRow<uint8_t> bytes(randomBytes(n, seed++), atPageEnd, offset);
  OutputPair wide(2 * n, 2 * offset);
  vec.widenBy128(bytes.data(), width, reinterpret_cast<int16_t*>(wide.got.data()));
  detail::widenBy128Reference(bytes.data(), width, reinterpret_cast<int16_t*>(wide.want.data()));
  ASSERT_TRUE(wide.agree(2 * n)) << "widening";

  // Any 16-bit value: both saturations, and the values next to 32767 whose + 64 would
  // wrap in 16 bits.
  std::vector<int16_t> values = randomWords(n, seed++);
  for (size_t i = 0; i < n; i += 5) values[i] = static_cast<int16_t>(32767 - static_cast<int>(i % 70));
  PlacedRow<int16_t> words(values, atPageEnd, offset);
  OutputPair narrow(n, offset);
  vec.narrowBy128(words.data(), width, narrow.got.data());
  detail::narrowBy128Reference(words.data(), width, narrow.want.data());
  ASSERT_TRUE(narrow.agree(n)) << "narrowing";
}

inline void differences(const LayoutRowKernels& vec, int width, bool atPageEnd, unsigned offset, uint32_t& seed) {
  const size_t n = static_cast<size_t>(width);
  const std::vector<uint8_t> a = randomBytes(n, seed++), b = randomBytes(n, seed++);
  PlacedRow<uint8_t> pa(a, atPageEnd, offset), pb(b, atPageEnd, 3 - offset);
  const size_t links = n == 0 ? 0 : n - 1;
  OutputPair gx(n, offset);
  vec.absGradientX(pa.data(), width, gx.got.data());
  detail::absGradientXReference(pa.data(), width, gx.want.data());
  ASSERT_TRUE(gx.agree(links)) << "row differences";
  PlacedRow<uint8_t> inPlaceGot(a, atPageEnd, offset), inPlaceWant(a, atPageEnd, offset);
  vec.absGradientX(inPlaceGot.data(), width, inPlaceGot.data());
  detail::absGradientXReference(inPlaceWant.data(), width, inPlaceWant.data());
  ASSERT_EQ(0, std::memcmp(inPlaceGot.data(), inPlaceWant.data(), n)) << "row differences in place";

  OutputPair d(n, offset);
  vec.absDiff(pa.data(), pb.data(), width, d.got.data());
  detail::absDiffReference(pa.data(), pb.data(), width, d.want.data());
  ASSERT_TRUE(d.agree(n)) << "differences of two rows";
  PlacedRow<uint8_t> sameGot(a, atPageEnd, offset), sameWant(a, atPageEnd, offset);
  vec.absDiff(sameGot.data(), pb.data(), width, sameGot.data());
  detail::absDiffReference(sameWant.data(), pb.data(), width, sameWant.data());
  ASSERT_EQ(0, std::memcmp(sameGot.data(), sameWant.data(), n)) << "differences of two rows in place";
}

inline void resampling(const LayoutRowKernels& vec, int width, bool atPageEnd, unsigned offset, uint32_t& seed) {
  const size_t n = static_cast<size_t>(width);
  // The even samples of a row of 2n - 1 bytes: its last byte is the last one read.
  PlacedRow<uint8_t> src(randomBytes(n == 0 ? 0 : 2 * n - 1, seed++), atPageEnd, offset);
  OutputPair even(n, offset);
  vec.takeEven(src.data(), width, even.got.data());
  detail::takeEvenReference(src.data(), width, even.want.data());
  ASSERT_TRUE(even.agree(n)) << "even samples";

  PlacedRow<uint8_t> single(randomBytes(n, seed++), atPageEnd, offset);
  OutputPair dup(2 * n, 3 - offset);
  vec.duplicateToPairs(single.data(), width, dup.got.data());
  detail::duplicateToPairsReference(single.data(), width, dup.want.data());
  ASSERT_TRUE(dup.agree(2 * n)) << "pairs";

  // Upsampling by 4, by 2 into pairs (the filter's two) and by other factors, from
  // masks of the full column count, one column short and a single column.
  const struct {
    int factor;
    bool pairs;
  } kinds[] = {{4, false}, {2, true}, {3, false}, {1, true}, {2, false}};
  for (const auto& kind : kinds) {
    const int full = (width + kind.factor - 1) / kind.factor;
    for (int cols : {full, full - 1, 1}) {
      if (cols < 1) continue;
      SCOPED_TRACE(testing::Message() << "upsampling by " << kind.factor << (kind.pairs ? " into pairs" : "")
                                      << " from " << cols << " columns");
      PlacedRow<uint8_t> mask(randomBytes(static_cast<size_t>(cols), seed++), atPageEnd, offset);
      const size_t bytes = kind.pairs ? 2 * n : n;
      OutputPair up(bytes, offset);
      vec.upsampleMask(mask.data(), cols, kind.factor, kind.pairs, width, up.got.data());
      detail::upsampleMaskReference(mask.data(), cols, kind.factor, kind.pairs, width, up.want.data());
      ASSERT_TRUE(up.agree(bytes));
    }
  }
}

}  // namespace layout_check

inline void expectLayoutRowsEqualTheReference(const LayoutRowKernels& vec) {
  uint32_t seed = 29;
  for (int width : checkedRowWidths()) {
    for (unsigned offset = 0; offset < 4; ++offset) {
      for (int atPageEnd = 0; atPageEnd < 2; ++atPageEnd) {
        SCOPED_TRACE(testing::Message() << "width " << width << " offset " << offset << " page end " << atPageEnd);
        ASSERT_NO_FATAL_FAILURE(layout_check::interleaving(vec, width, atPageEnd, offset, seed));
        ASSERT_NO_FATAL_FAILURE(layout_check::lumaCores(vec, width, atPageEnd, offset, seed));
        ASSERT_NO_FATAL_FAILURE(layout_check::chromaCores(vec, width, atPageEnd, offset, seed));
        ASSERT_NO_FATAL_FAILURE(layout_check::fixedPoint(vec, width, atPageEnd, offset, seed));
        ASSERT_NO_FATAL_FAILURE(layout_check::differences(vec, width, atPageEnd, offset, seed));
        ASSERT_NO_FATAL_FAILURE(layout_check::resampling(vec, width, atPageEnd, offset, seed));
      }
    }
  }
  // The narrowing of every 16-bit value.
  std::vector<int16_t> all(65536);
  for (int i = 0; i < 65536; ++i) all[i] = static_cast<int16_t>(i - 32768);
  std::vector<uint8_t> got(65536), want(65536);
  vec.narrowBy128(all.data(), 65536, got.data());
  zaza::layout_detail::narrowBy128Reference(all.data(), 65536, want.data());
  ASSERT_EQ(want, got);
}

}  // namespace zaza_test
