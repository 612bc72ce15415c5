// The vector path of lynLUT8ApproxPerRow against its one-at-a-time path: raw random
// tables (reaching both clamps) and tables built from random curves, every width
// 0 .. 600 and source and destination start offsets 0 .. 15. Shared by the test on this
// machine's vector path and the AArch64 check of the NEON one; free of OpenCV.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/segment_lut.h"
#include "support/guarded_buffer.h"

namespace zaza_test {

// Raw random start values and slopes, so that rows reach both clamps.
inline void randomSegmentTable(std::mt19937& rng, unsigned char* base, signed char* slope) {
  for (int k = 0; k < zaza::kSegmentCount; ++k) {
    base[k] = static_cast<unsigned char>(rng());
    slope[k] = static_cast<signed char>(rng());
  }
}

inline void expectSegmentLutVectorPathEqualsScalarPath() {
  std::mt19937 rng(104);
  unsigned char base[32];
  signed char slope[32];
  for (uint32_t width = 0; width <= 600; ++width) {
    if (width % 8 == 0) {
      unsigned char curve[256];
      for (unsigned char& c : curve) c = static_cast<unsigned char>(rng());
      zaza::buildSegmentLUT(curve, base, slope);
    } else {
      randomSegmentTable(rng, base, slope);
    }
    for (std::size_t offset = 0; offset < 16; ++offset) {
      std::vector<unsigned char> src(offset + width);
      for (unsigned char& s : src) s = static_cast<unsigned char>(rng());
      const std::size_t dstOffset = (offset * 7) & 15;
      GuardedRow vec(width, dstOffset), scalar(width, dstOffset);
      zaza::lynLUT8ApproxPerRow(src.data() + offset, width, base, slope, vec.data());
      zaza::lynLUT8ApproxPerRowScalar(src.data() + offset, width, base, slope, scalar.data());
      ASSERT_TRUE(vec.intactExcept(width)) << "width " << width << " offset " << offset;
      ASSERT_EQ(0, std::memcmp(vec.data(), scalar.data(), width)) << "width " << width << " offset " << offset;
    }
  }
}

}  // namespace zaza_test
