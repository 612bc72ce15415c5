// A vector path of the weight map's row kernel against its scalar definition: random
// mask rows for 1 to 12 frames and for 90 (weight sums past the 32 reciprocals and
// past 255), every width 0 to 80, each frame's row at its own start offset 0 to 3,
// the output at one as well. Masks are drawn all at random, with a static anchor, or
// with a static anchor among frames that mostly moved (the anchor's share capped), so
// that every weight sum from 0 up occurs. Every mask row holds exactly what the row
// needs, so the address sanitizer sees a read past its end, and the output carries
// guard bytes that must stay untouched. Shared by the AVX2 test and the AArch64 check
// of the NEON path; free of OpenCV.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "blending/averaging_weight_rows.h"
#include "support/guarded_buffer.h"

namespace zaza_test {

// Scratch buffers of one row, their contents left as a previous row would.
struct WeightScratchBuffers {
  std::vector<int16_t> frameWeights, rowReciprocals, squareSums;
  std::vector<unsigned char> weightSums;
  std::size_t stride;
  WeightScratchBuffers(unsigned frames, unsigned cols)
      : frameWeights(frames * (cols + 3), -7),
        rowReciprocals(cols, -7),
        squareSums(cols, -7),
        weightSums(cols, 77),
        stride(cols + 3) {}
  zaza::WeightRowScratch scratch() {
    return {frameWeights.data(), stride, weightSums.data(), rowReciprocals.data(), squareSums.data()};
  }
};

// The frames' mask rows, each in an allocation of exactly offset + cols bytes.
struct ExactMaskRows {
  std::vector<std::unique_ptr<unsigned char[]>> storage;
  std::vector<const unsigned char*> rows;
  ExactMaskRows(const std::vector<std::vector<unsigned char>>& masks, const std::vector<unsigned>& offsets) {
    for (size_t i = 0; i < masks.size(); ++i) {
      storage.emplace_back(new unsigned char[offsets[i] + masks[i].size()]);
      unsigned char* row = storage.back().get() + offsets[i];
      for (size_t x = 0; x < masks[i].size(); ++x) row[x] = masks[i][x];
      rows.push_back(row);
    }
  }
};

// Reference and vector path over the same rows; the output bytes of the vector path.
inline void expectSameIndices(zaza::averaging_weight_detail::WeightIndicesRow vec,
                              const std::vector<std::vector<unsigned char>>& masks,
                              const std::vector<unsigned>& offsets, unsigned cols, unsigned outOffset) {
  const std::array<int16_t, 32> reciprocals = zaza::sumReciprocals();
  const auto frames = static_cast<unsigned>(masks.size());
  const ExactMaskRows rows(masks, offsets);
  WeightScratchBuffers wantScratch(frames, cols), gotScratch(frames, cols);
  std::vector<unsigned char> want(cols);
  zaza::averaging_weight_detail::weightIndicesReference(rows.rows.data(), frames, cols, reciprocals.data(),
                                                        wantScratch.scratch(), want.data());
  GuardedRow got(cols, outOffset);
  vec(rows.rows.data(), frames, cols, reciprocals.data(), gotScratch.scratch(), got.data());
  ASSERT_EQ(std::vector<unsigned char>(got.data(), got.data() + cols), want)
      << frames << " frames, width " << cols << ", output offset " << outOffset;
  ASSERT_TRUE(got.intactExcept(cols)) << frames << " frames, width " << cols;
}

inline void expectWeightIndicesEqualTheReference(zaza::averaging_weight_detail::WeightIndicesRow vec) {
  std::mt19937 rng(31);
  std::vector<unsigned> frameCounts;
  for (unsigned n = 1; n <= 12; ++n) frameCounts.push_back(n);
  frameCounts.push_back(90);
  for (unsigned frames : frameCounts) {
    for (unsigned cols = 0; cols <= 80; ++cols) {
      for (unsigned outOffset = 0; outOffset < 4; ++outOffset) {
        const unsigned kind = rng() % 3;  // 0 all random, 1 static anchor, 2 static anchor, others mostly moved
        std::vector<std::vector<unsigned char>> masks(frames, std::vector<unsigned char>(cols));
        std::vector<unsigned> offsets(frames);
        for (unsigned i = 0; i < frames; ++i) {
          offsets[i] = rng() % 4;
          for (unsigned char& m : masks[i]) {
            const unsigned r = rng() & 0xFF;
            if (i == 0 && kind != 0) {
              m = static_cast<unsigned char>(r % 64);
            } else if (kind == 2 && rng() % 4 != 0) {
              m = static_cast<unsigned char>(192 + r % 64);
            } else {
              m = static_cast<unsigned char>(r);
            }
          }
        }
        expectSameIndices(vec, masks, offsets, cols, outOffset);
      }
    }
  }
}

// Uniform masks at the edges of the weight classes: every frame alike, and a static
// anchor among frames alike, for frame counts up to where the weight sum saturates.
inline void expectWeightIndicesAtTheExtremes(zaza::averaging_weight_detail::WeightIndicesRow vec) {
  const unsigned cols = 45;
  for (unsigned frames : {1u, 2u, 3u, 5u, 10u, 11u, 40u, 85u, 90u}) {
    for (unsigned char value : {0, 63, 64, 127, 128, 191, 192, 255}) {
      for (bool staticAnchor : {false, true}) {
        std::vector<std::vector<unsigned char>> masks(frames, std::vector<unsigned char>(cols, value));
        if (staticAnchor) masks[0].assign(cols, 0);
        expectSameIndices(vec, masks, std::vector<unsigned>(frames, 1), cols, 3);
      }
    }
  }
}

}  // namespace zaza_test
