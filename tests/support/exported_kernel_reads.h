// That the exported row kernels read only the span they process, for the test of the
// portable definitions and for the AArch64 check of the assembly alike (free of OpenCV).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "orvix_zaza_t4.h"
#include "support/guarded_buffer.h"

namespace zaza_test {

// Inputs end where an inaccessible page begins and hold exactly the span a kernel
// processes (nothing when it processes nothing): any read beyond it faults.
inline void expectKernelsReadOnlyTheProcessedSpan() {
  std::mt19937 rng(4);
  auto fill = [&rng](uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(rng());
  };
  for (uint32_t width : {0u, 47u, 48u, 55u, 95u, 96u, 127u, 128u, 159u, 600u, 607u, 631u}) {
    std::vector<uint8_t> dst(width + 1);
    const uint32_t n8 = width / 8 > 5 ? width / 8 * 8 : 0;
    PageEndBuffer src(n8), selectors(n8 / 8), tables(64);
    fill(src.data(), n8);
    std::memset(selectors.data(), 0, n8 / 8);
    fill(tables.data(), 64);
    EXPECT_EQ(n8, lynLUT8Approx2DEighthPerRow_asm(src.data(), width, selectors.data(), tables.data(), dst.data()));

    const uint32_t n32 = width / 32 > 2 ? width / 32 * 32 : 0;
    PageEndBuffer a(n32), b(n32), alpha(n32 / 8);
    fill(a.data(), n32);
    fill(b.data(), n32);
    fill(alpha.data(), n32 / 8);
    EXPECT_EQ(n32, lynAlphaBlendEighthPerRow_asm(a.data(), b.data(), width, alpha.data(), dst.data()));

    const uint32_t nBoost = width / 32 > 3 ? width / 32 * 32 : 0;
    PageEndBuffer chroma(nBoost), gain(nBoost / 8);
    fill(chroma.data(), nBoost);
    fill(gain.data(), nBoost / 8);
    EXPECT_EQ(nBoost, lynChromaBoostEighthPerRow_asm(chroma.data(), width, reinterpret_cast<const int8_t*>(gain.data()),
                                                     dst.data()));
  }
}

}  // namespace zaza_test
