// A vector path of the mask's byte row kernels against their scalar definitions: every
// width 0 to 70 at start offsets 0 to 3, bytes of the whole range, every threshold, and
// the cut in place. Shared by the AVX2 test and the AArch64 check of the NEON path;
// free of OpenCV.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "blending/mask_rows.h"

namespace zaza_test {

struct MaskRowKernels {
  void (*absDiff)(const uint8_t*, const uint8_t*, unsigned int, uint8_t*);
  void (*threshold)(const uint8_t*, unsigned int, uint8_t, uint8_t*);
};

inline void expectMaskRowsEqualTheReference(const MaskRowKernels& vec) {
  namespace detail = zaza::mask_rows_detail;
  std::mt19937 rng(23);
  const auto bytes = [&rng](unsigned n) {
    std::vector<uint8_t> v(n + 20);
    for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
    return v;
  };
  for (unsigned width = 0; width <= 70; ++width) {
    for (unsigned offset = 0; offset < 4; ++offset) {
      const std::vector<uint8_t> a = bytes(width), b = bytes(width);
      std::vector<uint8_t> want(width + 20, 0x5a), got(want);
      detail::absDiffReference(a.data() + offset, b.data() + offset, width, want.data() + offset);
      vec.absDiff(a.data() + offset, b.data() + offset, width, got.data() + offset);
      ASSERT_EQ(want, got) << "difference, width " << width << " offset " << offset;
      for (int t = 0; t < 256; t += (width < 20 ? 1 : 37)) {
        const uint8_t threshold = static_cast<uint8_t>(t);
        std::vector<uint8_t> wantCut(width + 20, 0x5a), gotCut(wantCut);
        detail::thresholdReference(a.data() + offset, width, threshold, wantCut.data() + offset);
        vec.threshold(a.data() + offset, width, threshold, gotCut.data() + offset);
        ASSERT_EQ(wantCut, gotCut) << "cut, width " << width << " offset " << offset << " threshold " << t;
        std::vector<uint8_t> inPlace(a);
        vec.threshold(inPlace.data() + offset, width, threshold, inPlace.data() + offset);
        std::vector<uint8_t> wantInPlace(a);
        detail::thresholdReference(a.data() + offset, width, threshold, wantInPlace.data() + offset);
        ASSERT_EQ(wantInPlace, inPlace) << "cut in place, width " << width << " threshold " << t;
      }
    }
  }
}

}  // namespace zaza_test
