// A luma warp case in which the refined reciprocal estimate and exact division give
// different bytes, for the tests that pin which columns use which. Free of the rest of
// the library and of OpenCV, so the AArch64 check can use it too.
//
// Every column of row 0 reads position (n / q, 0) of a 64 x 2 plane whose first row
// alternates between 0 and 255, so that a step of 1/256 in the position changes the
// output; q is a denominator whose estimate refined three times is not the correctly
// rounded reciprocal, and n a numerator for which the two quotients fall on different
// sides of a 1/256 step.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/arm_reciprocal.h"
#include "engine/saturate.h"

namespace zaza_test {

struct ReciprocalStraddle {
  bool found = false;
  std::vector<unsigned char> plane;  // 64 x 2, stride 64
  float h[9] = {};                   // (0, 0, n, 0, 0, 0, 0, 0, q)
  unsigned char grouped = 0;         // the output with the refined estimate
  unsigned char divided = 0;         // the output with exact division
};

inline ReciprocalStraddle findReciprocalStraddle() {
  ReciprocalStraddle c;
  c.plane.assign(64 * 2, 0);
  for (unsigned x = 0; x < 64; ++x) c.plane[x] = x % 2 ? 255 : 0;
  auto sampleAt = [&](float X) {
    const uint32_t xi = static_cast<uint32_t>(zaza::truncToInt32(X)), fx = zaza::truncToUint32(X * 256.0f) & 255;
    return static_cast<unsigned char>(((256 - fx) * c.plane[xi] + fx * c.plane[xi + 1] + 128) >> 8);
  };
  for (int i = 1; i < (1 << 20); ++i) {
    const float q = 1.0f + static_cast<float>(i) * 0x1p-22f;
    float w = zaza::armRecipEstimate(q);
    for (int step = 0; step < 3; ++step) w = zaza::armRecipRefine(w, q);
    if (w == 1.0f / q) continue;
    for (int m = 1; m < 60 * 256; m += 37) {
      float n = static_cast<float>(m) / 256.0f * q;
      for (int j = 0; j < 8; ++j, n = std::nextafter(n, 0.0f)) {
        if (sampleAt(n * w) == sampleAt(n / q)) continue;
        c.found = true;
        c.h[2] = n;
        c.h[8] = q;
        c.grouped = sampleAt(n * w);
        c.divided = sampleAt(n / q);
        return c;
      }
    }
  }
  return c;
}

}  // namespace zaza_test
