// A vector path of the noise estimation's row kernel against its scalar definition, on
// random rows of every width 0 to 100 and start offsets 0 to 3, with differences over
// the whole range and bunched in a few bins (the counters that collide), into banks
// that already hold counts. Both rows end where an inaccessible page begins, so a read
// past the row faults; the rows to fetch ahead change nothing. Shared by the AVX2 test
// and the AArch64 check of the NEON path; free of OpenCV.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "blending/noise_sample_rows.h"
#include "support/guarded_buffer.h"

namespace zaza_test {

using CountSampledDifferences = void (*)(const uint8_t*, const uint8_t*, int, int32_t*, const uint8_t*, const uint8_t*);

inline void expectSampledDifferencesEqualTheReference(CountSampledDifferences vec) {
  namespace detail = zaza::noise_sample_detail;
  constexpr int kBankBins = zaza::kDifferenceBanks * zaza::kDifferenceBins;
  std::mt19937 rng(31);
  for (int width = 0; width <= 100; ++width) {
    for (int offset = 0; offset < 4; ++offset) {
      for (int spread : {256, 3}) {
        PageEndBuffer frame(static_cast<size_t>(width + offset)), reference(static_cast<size_t>(width + offset));
        const uint8_t* f = frame.data() + offset;
        const uint8_t* r = reference.data() + offset;
        for (int x = 0; x < width; ++x) {
          reference.data()[offset + x] = static_cast<uint8_t>(rng() % 256);
          const int d = static_cast<int>(rng() % static_cast<unsigned>(spread)) * (rng() % 2 ? 1 : -1);
          const int v = reference.data()[offset + x] + d;
          frame.data()[offset + x] = static_cast<uint8_t>(v < 0 ? -v : v > 255 ? 510 - v : v);
        }
        std::vector<int32_t> want(kBankBins);
        for (auto& c : want) c = static_cast<int32_t>(rng() % 1000);
        std::vector<int32_t> got = want, gotAhead = want;
        detail::countReference(f, r, width, want.data());
        vec(f, r, width, got.data(), nullptr, nullptr);
        ASSERT_EQ(got, want) << "width " << width << " offset " << offset << " spread " << spread;
        vec(f, r, width, gotAhead.data(), r, f);
        ASSERT_EQ(gotAhead, want) << "with rows ahead, width " << width << " offset " << offset;
      }
    }
  }
}

}  // namespace zaza_test
