// A vector path of the box blur's row kernels against their scalar definitions: every
// width 0 to 70 at start offsets 0 to 3, running column sums of any 32 bits (so that
// they wrap) under rows of any bytes, every term pattern of the window sums, and the
// scaling over every shift of the blur's kernels with sums across the whole 32-bit
// range (those that saturate at 32767 included) and any 16-bit factor. Shared by the
// AVX2 test and the AArch64 check of the NEON path; free of OpenCV.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "blending/box_blur_rows.h"

namespace zaza_test {

struct BoxBlurRowKernels {
  void (*columnSums)(const uint8_t*, unsigned int, uint32_t*);
  void (*windowSums)(const uint32_t*, const uint32_t*, const uint32_t*, const uint32_t*, unsigned int, uint32_t*);
  void (*scale)(const uint32_t*, unsigned int, int, int16_t, uint8_t*);
};

inline void expectBoxBlurRowsEqualTheReference(const BoxBlurRowKernels& vec) {
  namespace detail = zaza::box_blur_detail;
  std::mt19937 rng(11);
  auto words = [&rng](unsigned n) {
    std::vector<uint32_t> v(n + 4);
    for (uint32_t& w : v) w = rng();
    return v;
  };
  for (unsigned width = 0; width <= 70; ++width) {
    for (unsigned offset = 0; offset < 4; ++offset) {
      {
        std::vector<uint8_t> src(width + 4);
        for (uint8_t& v : src) v = static_cast<uint8_t>(offset == 1 ? 255 : rng());
        std::vector<uint32_t> want = words(width), got = want;
        detail::columnSumsReference(src.data() + offset, 0, width, 0, want.data() + offset);
        vec.columnSums(src.data() + offset, width, got.data() + offset);
        ASSERT_EQ(want, got) << "column sums, width " << width << " offset " << offset;
      }
      const std::vector<uint32_t> a = words(width), b = words(width), c = words(width), d = words(width);
      for (int terms = 0; terms < 4; ++terms) {
        const uint32_t* plusB = (terms & 1) ? c.data() + offset : nullptr;
        const uint32_t* minusB = (terms & 2) ? d.data() + offset : nullptr;
        std::vector<uint32_t> want(width + 8, 0x5a5a5a5au), got(want);
        detail::windowSumsReference(a.data() + offset, b.data() + offset, plusB, minusB, width, want.data() + offset);
        vec.windowSums(a.data() + offset, b.data() + offset, plusB, minusB, width, got.data() + offset);
        ASSERT_EQ(want, got) << "window sums, width " << width << " offset " << offset << " terms " << terms;
      }
      for (int shift = 0; shift <= 12; ++shift) {
        // Sums spread over every magnitude, so that some pass 32767 after the shift.
        std::vector<uint32_t> sums = words(width);
        for (uint32_t& s : sums) s >>= rng() % 32;
        const int16_t mult = static_cast<int16_t>(shift % 3 == 0 ? rng() : 1 + rng() % 16384);
        std::vector<uint8_t> want(width + 8, 0x5a), got(want);
        detail::scaleReference(sums.data() + offset, width, shift, mult, want.data() + offset);
        vec.scale(sums.data() + offset, width, shift, mult, got.data() + offset);
        ASSERT_EQ(want, got) << "scale, width " << width << " offset " << offset << " shift " << shift << " mult "
                             << mult;
      }
    }
  }
  // The ends of the range: all-zero and all-ones sums, the largest factors.
  for (uint32_t s : {0u, 1u, 32767u, 32768u, 65535u, 0x7fffffffu, 0xffffffffu}) {
    for (int16_t mult : {int16_t(1), int16_t(3641), int16_t(16384), int16_t(32767), int16_t(-32768)}) {
      const std::vector<uint32_t> sums(19, s);
      std::vector<uint8_t> want(19), got(19);
      detail::scaleReference(sums.data(), 19, 0, mult, want.data());
      vec.scale(sums.data(), 19, 0, mult, got.data());
      ASSERT_EQ(want, got) << "sum " << s << " mult " << mult;
    }
  }
}

}  // namespace zaza_test
