// A vector path of the masked average's blend against its scalar definition, and that
// definition against the plain two-step one (every frame's weighted row added to a
// running 16-bit sum, then the sums normalised): 1 to 10 frames, every width 0 to 80
// and start offsets 0 to 3, on random rows and at the extremes of the sums, the cap
// and the rounding. Every buffer holds exactly what the row needs, so the address
// sanitizer sees a read past its end, and the outputs carry a guard tail that must stay
// untouched. Shared by the AVX2 test and the AArch64 check of the NEON path; free of
// OpenCV.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "blending/masked_average_rows.h"

namespace zaza_test {

using MaskedAverageBlendRow = void (*)(const unsigned char* const*, const unsigned char* const*, size_t, unsigned int,
                                       const uint16_t*, unsigned char*);

// The two-step oracle: acc[x] += weights[x >> 2] * src[x] in 16 bits per frame, then
// dst[x] = min(255, (acc[x] * recip[x >> 2] + 16384) >> 15) with both factors signed.
inline void accumulateTwoStep(const unsigned char* src, const unsigned char* weights, unsigned int n, uint16_t* acc) {
  for (unsigned int x = 0; x < n; ++x) acc[x] = static_cast<uint16_t>(acc[x] + weights[x >> 2] * src[x]);
}

inline void normaliseTwoStep(const uint16_t* acc, const uint16_t* recip, unsigned int n, unsigned char* dst) {
  for (unsigned int x = 0; x < n; ++x) {
    const int32_t product = static_cast<int16_t>(acc[x]) * static_cast<int16_t>(recip[x >> 2]);
    dst[x] = static_cast<unsigned char>(std::min((product + 16384) >> 15, 255));
  }
}

// `count` values of T in an allocation of exactly offset + count elements.
template <typename T>
struct ExactRow {
  std::unique_ptr<T[]> storage;
  T* data;
  ExactRow(const std::vector<T>& values, unsigned offset)
      : storage(new T[offset + values.size()]), data(storage.get() + offset) {
    for (size_t i = 0; i < values.size(); ++i) data[i] = values[i];
  }
};

// The frames' rows and weight rows of one blend, each in an exact allocation.
struct BlendRows {
  std::vector<ExactRow<unsigned char>> src, weights;
  std::vector<const unsigned char*> srcRows, weightRows;
  void add(const std::vector<unsigned char>& s, unsigned srcOffset, const std::vector<unsigned char>& w,
           unsigned weightOffset) {
    src.emplace_back(s, srcOffset);
    weights.emplace_back(w, weightOffset);
    srcRows.clear();
    weightRows.clear();
    for (size_t i = 0; i < src.size(); ++i) {
      srcRows.push_back(src[i].data);
      weightRows.push_back(weights[i].data);
    }
  }
};

// The bytes of the scalar blend, asserted equal to the two-step oracle's, with a guard
// tail of 4 bytes.
inline std::vector<unsigned char> referenceBlend(const BlendRows& rows, unsigned n, const uint16_t* recip) {
  namespace detail = zaza::masked_average_detail;
  const size_t frames = rows.srcRows.size();
  std::vector<uint16_t> acc(n, 0);
  for (size_t i = 0; i < frames; ++i) accumulateTwoStep(rows.srcRows[i], rows.weightRows[i], n, acc.data());
  std::vector<unsigned char> twoStep(n + 4, 0x5A), want(twoStep);
  normaliseTwoStep(acc.data(), recip, n, twoStep.data());
  detail::blendReference(rows.srcRows.data(), rows.weightRows.data(), frames, n, recip, want.data());
  EXPECT_EQ(want, twoStep) << "reference, " << frames << " frames, n " << n;
  return want;
}

// 1 to 10 frames, every width 0 to 80 and start offsets 0 to 3, on random rows and on
// rows of 255 under full weights (the largest sums).
inline void expectMaskedAverageBlendEqualsTheReference(MaskedAverageBlendRow blend) {
  std::mt19937 rng(12);
  auto pick = [&rng](unsigned lo, unsigned hi) { return lo + rng() % (hi - lo + 1); };
  for (size_t frames = 1; frames <= 10; ++frames) {
    for (unsigned n = 0; n <= 80; ++n) {
      for (unsigned offset = 0; offset < 4; ++offset) {
        const bool extreme = offset == 3 && n % 8 == 0;
        const unsigned cols = (n + 3) / 4;
        BlendRows rows;
        for (size_t i = 0; i < frames; ++i) {
          std::vector<unsigned char> s(n), w(cols);
          for (auto& v : s) v = static_cast<unsigned char>(extreme ? 255 : pick(0, 255));
          // The anchor's weight is 3 (its mask is static); the sums stay within the table.
          for (auto& v : w) v = static_cast<unsigned char>(i == 0 || extreme ? 3 : pick(0, 3));
          rows.add(s, (offset + static_cast<unsigned>(i)) % 4, w, 3 - offset);
        }
        std::vector<uint16_t> recip(cols);
        for (auto& v : recip) v = static_cast<uint16_t>(extreme ? 1057 : pick(1057, 10923));
        const ExactRow<uint16_t> r(recip, offset);

        const std::vector<unsigned char> want = referenceBlend(rows, n, r.data);
        std::vector<unsigned char> got(n + 4, 0x5A);
        blend(rows.srcRows.data(), rows.weightRows.data(), frames, n, r.data, got.data());
        ASSERT_EQ(got, want) << frames << " frames, n " << n << " offset " << offset;
      }
    }
  }
}

// Rows of 37 bytes (a vector step or more and a tail) of known bytes: the anchor's row
// at weight 3 and the other frames' rows at one weight, under one reciprocal.
inline void expectMaskedAverageBlendAtTheExtremes(MaskedAverageBlendRow blend) {
  struct Case {
    size_t frames;
    unsigned char anchor, other, otherWeight;
    uint16_t recip;
    unsigned char want;
  };
  const Case cases[] = {
      {10, 255, 255, 3, 1057, 247},   // the largest sum, 7650, under 1/31
      {10, 255, 255, 3, 3277, 255},   // 7650 / 10 capped at 255
      {10, 255, 255, 3, 10923, 255},  // the largest sum under the largest reciprocal
      {1, 255, 0, 0, 10923, 255},     // the anchor alone: 765 / 3 = 255.0
      {10, 100, 255, 0, 10923, 100},  // moving frames add nothing
      {2, 0, 2, 1, 8192, 1},          // 2 / 4 = 0.5 rounds up
      {2, 0, 1, 1, 8192, 0},          // 1 / 4 rounds down
      {2, 0, 6, 1, 8192, 2},          // 6 / 4 = 1.5 rounds up
  };
  const unsigned n = 37, cols = (n + 3) / 4;
  for (const Case& c : cases) {
    BlendRows rows;
    for (size_t i = 0; i < c.frames; ++i) {
      rows.add(std::vector<unsigned char>(n, i == 0 ? c.anchor : c.other), 0,
               std::vector<unsigned char>(cols, i == 0 ? 3 : c.otherWeight), 0);
    }
    const ExactRow<uint16_t> r(std::vector<uint16_t>(cols, c.recip), 0);
    std::vector<unsigned char> want(n, c.want);
    want.resize(n + 4, 0x5A);
    EXPECT_EQ(referenceBlend(rows, n, r.data), want) << c.frames << " frames, recip " << c.recip;
    std::vector<unsigned char> got(n + 4, 0x5A);
    blend(rows.srcRows.data(), rows.weightRows.data(), c.frames, n, r.data, got.data());
    EXPECT_EQ(got, want) << c.frames << " frames, recip " << c.recip;
  }
}

}  // namespace zaza_test
