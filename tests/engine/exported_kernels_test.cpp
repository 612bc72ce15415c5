// The exported row kernels (here their portable definitions): block thresholds and
// counts, what each computes per block, and that they touch only the span they process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "engine/segment_lut.h"
#include "orvix_zaza_t4.h"
#include "support/exported_kernel_reads.h"
#include "support/guarded_buffer.h"

namespace {

using zaza_test::GuardedRow;

std::vector<uint8_t> randomBytes(std::size_t n, std::mt19937& rng) {
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Four 64-byte records built from random smooth curves, so that the 2D kernel's
// wrapping sum stays in range and equals the clamped single-table kernel.
std::vector<uint8_t> builtTables(int count, std::mt19937& rng) {
  std::vector<uint8_t> tables(64 * count);
  for (int t = 0; t < count; ++t) {
    unsigned char curve[256];
    int v = static_cast<int>(rng() % 256);
    for (unsigned char& c : curve) {
      v = std::min(255, std::max(0, v + static_cast<int>(rng() % 9) - 4));
      c = static_cast<unsigned char>(v);
    }
    zaza::buildSegmentLUT(curve, tables.data() + 64 * t, reinterpret_cast<signed char*>(tables.data() + 64 * t + 32));
  }
  return tables;
}

// Each kernel returns 0 below its least number of blocks and otherwise processes the
// whole blocks only, writing exactly that many bytes. The parameters are chosen so that
// the expected bytes are known independently: the 2D kernel over built tables equals
// the single-table kernel block by block, alpha 0 gives b and gain 32 gives the source.
TEST(ExportedKernels, ThresholdsAndCounts) {
  const struct {
    uint32_t width, lut2d, blend, boost;
  } cases[] = {
      {0, 0, 0, 0},
      {47, 0, 0, 0},
      {48, 48, 0, 0},
      {53, 48, 0, 0},
      {95, 88, 0, 0},
      {96, 96, 96, 0},
      {100, 96, 96, 0},
      {127, 120, 96, 0},
      {128, 128, 128, 128},
      {159, 152, 128, 128},
      {160, 160, 160, 160},
      {4000, 4000, 4000, 4000},
      {4031, 4024, 4000, 4000},
  };
  std::mt19937 rng(5);
  const std::vector<uint8_t> tables = builtTables(4, rng);
  for (const auto& c : cases) {
    const uint32_t w = c.width;
    const std::vector<uint8_t> src = randomBytes(w, rng), other = randomBytes(w, rng);

    std::vector<uint8_t> selectors(w / 8);
    for (uint8_t& s : selectors) s = static_cast<uint8_t>(rng() % 4);
    GuardedRow lut(w, 5);
    EXPECT_EQ(c.lut2d, lynLUT8Approx2DEighthPerRow_asm(src.data(), w, selectors.data(), tables.data(), lut.data()))
        << w;
    EXPECT_TRUE(lut.intactExcept(c.lut2d)) << w;
    for (uint32_t i = 0; i < c.lut2d / 8; ++i) {
      const uint8_t* t = tables.data() + 64 * selectors[i];
      uint8_t want[8];
      zaza::lynLUT8ApproxPerRow(src.data() + 8 * i, 8, t, reinterpret_cast<const signed char*>(t + 32), want);
      ASSERT_EQ(0, std::memcmp(want, lut.data() + 8 * i, 8)) << "width " << w << " block " << i;
    }

    const std::vector<uint8_t> alphaZero(w / 8, 0);
    GuardedRow blend(w, 5);
    EXPECT_EQ(c.blend, lynAlphaBlendEighthPerRow_asm(src.data(), other.data(), w, alphaZero.data(), blend.data())) << w;
    EXPECT_TRUE(blend.intactExcept(c.blend)) << w;
    EXPECT_TRUE(std::equal(other.begin(), other.begin() + c.blend, blend.data())) << w;

    const std::vector<int8_t> gainOne(w / 8, 32);
    GuardedRow boost(w, 5);
    EXPECT_EQ(c.boost, lynChromaBoostEighthPerRow_asm(src.data(), w, gainOne.data(), boost.data())) << w;
    EXPECT_TRUE(boost.intactExcept(c.boost)) << w;
    EXPECT_TRUE(std::equal(src.begin(), src.begin() + c.boost, boost.data())) << w;
  }
}

// The 2D kernel adds the rounded step to the start value without clamping.
TEST(ExportedKernels, Lut2DWrapsWhereTheSingleTableKernelClamps) {
  uint8_t table[64];
  for (int k = 0; k < 32; ++k) {
    table[k] = 250;
    table[32 + k] = 127;
  }
  table[3] = 5;
  table[32 + 3] = static_cast<uint8_t>(-128);
  std::vector<uint8_t> src(48), dst(48);
  for (int i = 0; i < 48; ++i) src[i] = static_cast<uint8_t>(i % 2 ? 8 * 3 + 7 : 7);  // 31 and 7
  const std::vector<uint8_t> selectors(6, 0);
  ASSERT_EQ(48u, lynLUT8Approx2DEighthPerRow_asm(src.data(), 48, selectors.data(), table, dst.data()));
  for (int i = 0; i < 48; ++i) {
    // 250 + 111 and 5 - 112, modulo 256.
    EXPECT_EQ(i % 2 ? (5 - 112) & 255 : (250 + 111) & 255, dst[i]) << i;
  }
}

TEST(ExportedKernels, AlphaBlendValues) {
  const struct {
    int a, b, alpha, out;
  } cases[] = {
      {255, 0, 255, 254}, {0, 255, 255, 1}, {200, 100, 0, 100}, {200, 100, 128, 150}, {100, 200, 128, 150},
      {1, 0, 128, 1},     {0, 1, 128, 1},   {1, 0, 127, 0},     {255, 0, 1, 1},       {0, 255, 1, 254},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> a(96, static_cast<uint8_t>(c.a)), b(96, static_cast<uint8_t>(c.b));
    const std::vector<uint8_t> alpha(12, static_cast<uint8_t>(c.alpha));
    std::vector<uint8_t> dst(96);
    ASSERT_EQ(96u, lynAlphaBlendEighthPerRow_asm(a.data(), b.data(), 96, alpha.data(), dst.data()));
    for (int x = 0; x < 96; ++x) {
      ASSERT_EQ(c.out, dst[x]) << "a " << c.a << " b " << c.b << " alpha " << c.alpha << " at " << x;
    }
  }
}

// For every alpha and every pair of bytes the result lies between a and b and moves
// monotonically from b toward a as alpha grows; alpha applies per block of 8 pixels.
TEST(ExportedKernels, AlphaBlendStaysBetweenItsInputs) {
  std::vector<uint8_t> a(65536), b(65536), previous(65536), dst(65536);
  for (int i = 0; i < 65536; ++i) {
    a[i] = static_cast<uint8_t>(i & 255);
    b[i] = static_cast<uint8_t>(i >> 8);
  }
  previous = b;
  for (int alpha = 0; alpha < 256; ++alpha) {
    const std::vector<uint8_t> alphas(65536 / 8, static_cast<uint8_t>(alpha));
    ASSERT_EQ(65536u, lynAlphaBlendEighthPerRow_asm(a.data(), b.data(), 65536, alphas.data(), dst.data()));
    for (int i = 0; i < 65536; ++i) {
      const int lo = std::min(a[i], b[i]), hi = std::max(a[i], b[i]);
      ASSERT_TRUE(dst[i] >= lo && dst[i] <= hi) << "a " << int(a[i]) << " b " << int(b[i]) << " alpha " << alpha;
      ASSERT_TRUE(a[i] >= b[i] ? dst[i] >= previous[i] : dst[i] <= previous[i])
          << "a " << int(a[i]) << " b " << int(b[i]) << " alpha " << alpha;
    }
    previous = dst;
  }

  std::vector<uint8_t> alphas(32);
  for (int i = 0; i < 32; ++i) alphas[i] = i % 2 ? 255 : 0;
  const std::vector<uint8_t> white(256, 255), black(256, 0);
  ASSERT_EQ(256u, lynAlphaBlendEighthPerRow_asm(white.data(), black.data(), 256, alphas.data(), dst.data()));
  for (int x = 0; x < 256; ++x) EXPECT_EQ((x / 8) % 2 ? 254 : 0, dst[x]) << x;
}

TEST(ExportedKernels, ChromaBoostValues) {
  const struct {
    int v, gain, out;
  } cases[] = {
      {0, 32, 0},     {255, 32, 255}, {127, 32, 127}, {200, 64, 255}, {50, 64, 0},    {130, 64, 132},
      {127, 64, 126}, {191, 64, 254}, {192, 64, 255}, {64, 64, 0},    {129, 16, 129}, {127, 16, 128},
      {0, -32, 255},  {255, -32, 1},  {17, 0, 128},   {0, 127, 0},    {255, -128, 0}, {0, -128, 255},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> src(128, static_cast<uint8_t>(c.v));
    const std::vector<int8_t> gain(16, static_cast<int8_t>(c.gain));
    std::vector<uint8_t> dst(128);
    ASSERT_EQ(128u, lynChromaBoostEighthPerRow_asm(src.data(), 128, gain.data(), dst.data()));
    for (int x = 0; x < 128; ++x) ASSERT_EQ(c.out, dst[x]) << "v " << c.v << " gain " << c.gain << " at " << x;
  }
}

TEST(ExportedKernels, AddConstantIsTheAlphaBlend) {
  EXPECT_EQ(reinterpret_cast<const void*>(&addConstant_kpa),
            reinterpret_cast<const void*>(&lynAlphaBlendEighthPerRow_asm));
  std::mt19937 rng(9);
  for (uint32_t width : {95u, 96u, 600u, 4000u}) {
    const std::vector<uint8_t> a = randomBytes(width, rng), b = randomBytes(width, rng);
    const std::vector<uint8_t> alpha = randomBytes(width / 8, rng);
    GuardedRow blend(width, 0), add(width, 0);
    const uint32_t n = lynAlphaBlendEighthPerRow_asm(a.data(), b.data(), width, alpha.data(), blend.data());
    EXPECT_EQ(n, addConstant_kpa(a.data(), b.data(), width, alpha.data(), add.data())) << width;
    EXPECT_TRUE(add.intactExcept(n)) << width;
    EXPECT_EQ(0, std::memcmp(blend.data(), add.data(), n)) << width;
  }
}

TEST(ExportedKernels, ReadOnlyTheProcessedSpan) { zaza_test::expectKernelsReadOnlyTheProcessedSpan(); }

}  // namespace
