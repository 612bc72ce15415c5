// A vector path of the mask's byte row kernels against their scalar definitions: every
// width 0 to 70 at start offsets 0 to 3, bytes of the whole range, every threshold, the
// cut in place, and the fold over curves with and without zeros, class bytes of every
// value (alone and in runs, as the classification leaves them) and blend factors
// inside [0, 1], outside it, large enough to overflow the conversion, and not a number. Shared by the AVX2 test and the
// AArch64 check of the NEON path; free of OpenCV.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "blending/mask_rows.h"

namespace zaza_test {

struct MaskRowKernels {
  void (*threshold)(const uint8_t*, unsigned int, uint8_t, uint8_t*);
  void (*motionFold)(const uint8_t*, const int8_t*, unsigned int, const uint8_t*, const uint8_t*, float, uint8_t*);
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
      const std::vector<uint8_t> a = bytes(width);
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

  const float alphas[] = {1.0f,  0.0f, 0.5f, 0.8f,  0.3333f,
                          -0.5f, 1.7f, 3e9f, -3e9f, std::numeric_limits<float>::quiet_NaN()};
  for (int curveKind = 0; curveKind < 3; ++curveKind) {
    // A random curve, one that is 0 on most of its range, and a rising one.
    std::vector<uint8_t> curve = bytes(256);
    for (int i = 0; i < 256; ++i) {
      if (curveKind == 1 && i % 5 != 0) curve[i] = 0;
      if (curveKind == 2) curve[i] = static_cast<uint8_t>(i);
    }
    for (float alpha : alphas) {
      uint8_t scaled[256];
      zaza::motionFoldScaledTable(alpha, scaled);
      for (unsigned width = 0; width <= 70; width += (width < 40 ? 1 : 3)) {
        for (unsigned offset = 0; offset < 4; ++offset) {
          const std::vector<uint8_t> diff = bytes(width), start = bytes(width);
          std::vector<uint8_t> cls = bytes(width);
          if (offset % 2 == 1) {  // runs of 0, 128 and 255
            const uint8_t runs[3] = {0, 128, 255};
            for (unsigned i = 0; i < cls.size(); ++i) cls[i] = runs[(i / 9) % 3];
          }
          const int8_t* classes = reinterpret_cast<const int8_t*>(cls.data()) + offset;
          std::vector<uint8_t> want(start), got(start);
          detail::motionFoldReference(diff.data() + offset, classes, width, curve.data(), scaled, alpha,
                                      want.data() + offset);
          vec.motionFold(diff.data() + offset, classes, width, curve.data(), scaled, alpha, got.data() + offset);
          ASSERT_EQ(want, got) << "fold, width " << width << " offset " << offset << " alpha " << alpha << " curve "
                               << curveKind;
        }
      }
    }
  }
}

}  // namespace zaza_test
