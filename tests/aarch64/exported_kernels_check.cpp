// The assembly row kernels against their portable twins: equal bytes and counts for
// every width 0 .. 600 and start offset 0 .. 15, nothing written outside the processed
// span, nothing read beyond it, callee-saved registers kept and the upper half of the
// width register ignored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/exported_kernels_ref.h"
#include "orvix_zaza_t4.h"
#include "support/guarded_buffer.h"

// uint64_t callWithSentinels(fn, const uint64_t args[5], const uint64_t in[18], uint64_t out[18])
// Loads x19-x28 and d8-d15 from in, calls fn with x0-x4 = args, stores the same
// registers to out after the call and returns fn's x0.
__asm__(
    "    .text\n"
    "    .p2align 2\n"
    "    .type callWithSentinels, %function\n"
    "callWithSentinels:\n"
    "    stp x29, x30, [sp, #-176]!\n"
    "    mov x29, sp\n"
    "    stp x19, x20, [sp, #16]\n"
    "    stp x21, x22, [sp, #32]\n"
    "    stp x23, x24, [sp, #48]\n"
    "    stp x25, x26, [sp, #64]\n"
    "    stp x27, x28, [sp, #80]\n"
    "    stp d8, d9, [sp, #96]\n"
    "    stp d10, d11, [sp, #112]\n"
    "    stp d12, d13, [sp, #128]\n"
    "    stp d14, d15, [sp, #144]\n"
    "    str x3, [sp, #160]\n"
    "    mov x9, x0\n"
    "    mov x10, x1\n"
    "    ldp x19, x20, [x2]\n"
    "    ldp x21, x22, [x2, #16]\n"
    "    ldp x23, x24, [x2, #32]\n"
    "    ldp x25, x26, [x2, #48]\n"
    "    ldp x27, x28, [x2, #64]\n"
    "    ldp d8, d9, [x2, #80]\n"
    "    ldp d10, d11, [x2, #96]\n"
    "    ldp d12, d13, [x2, #112]\n"
    "    ldp d14, d15, [x2, #128]\n"
    "    ldp x0, x1, [x10]\n"
    "    ldp x2, x3, [x10, #16]\n"
    "    ldr x4, [x10, #32]\n"
    "    blr x9\n"
    "    ldr x3, [sp, #160]\n"
    "    stp x19, x20, [x3]\n"
    "    stp x21, x22, [x3, #16]\n"
    "    stp x23, x24, [x3, #32]\n"
    "    stp x25, x26, [x3, #48]\n"
    "    stp x27, x28, [x3, #64]\n"
    "    stp d8, d9, [x3, #80]\n"
    "    stp d10, d11, [x3, #96]\n"
    "    stp d12, d13, [x3, #112]\n"
    "    stp d14, d15, [x3, #128]\n"
    "    ldp x19, x20, [sp, #16]\n"
    "    ldp x21, x22, [sp, #32]\n"
    "    ldp x23, x24, [sp, #48]\n"
    "    ldp x25, x26, [sp, #64]\n"
    "    ldp x27, x28, [sp, #80]\n"
    "    ldp d8, d9, [sp, #96]\n"
    "    ldp d10, d11, [sp, #112]\n"
    "    ldp d12, d13, [sp, #128]\n"
    "    ldp d14, d15, [sp, #144]\n"
    "    ldp x29, x30, [sp], #176\n"
    "    ret\n"
    "    .size callWithSentinels, . - callWithSentinels\n");

extern "C" uint64_t callWithSentinels(const void* fn, const uint64_t* args, const uint64_t* in, uint64_t* out);

namespace {

using zaza_test::GuardedRow;
using zaza_test::PageEndBuffer;

std::vector<uint8_t> randomBytes(std::size_t n, std::mt19937& rng) {
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) {
    const uint32_t r = rng();
    // About one byte in eight is an extreme, so the saturating paths are well covered.
    b = (r & 0x700) == 0 ? ((r & 1) ? 0xff : 0x00) : static_cast<uint8_t>(r);
  }
  return v;
}

constexpr uint32_t kMaxWidth = 600;
constexpr std::size_t kOffsets = 16;
constexpr int kTables = 8;

std::string where(uint32_t width, std::size_t offset) {
  return "width " + std::to_string(width) + " offset " + std::to_string(offset);
}

TEST(ExportedKernelsAarch64, Lut2DEqualsTwin) {
  std::mt19937 rng(1);
  for (uint32_t width = 0; width <= kMaxWidth; ++width) {
    for (std::size_t offset = 0; offset < kOffsets; ++offset) {
      std::vector<uint8_t> src = randomBytes(offset + width, rng);
      std::vector<uint8_t> selectors = randomBytes(offset + width / 8, rng);
      for (uint8_t& s : selectors) s %= kTables;
      std::vector<uint8_t> tables = randomBytes(offset + 64 * kTables, rng);
      const std::size_t dstOffset = (offset * 7) & 15;
      GuardedRow got(width, dstOffset), want(width, dstOffset);
      const uint32_t n = lynLUT8Approx2DEighthPerRow_asm(src.data() + offset, width, selectors.data() + offset,
                                                         tables.data() + offset, got.data());
      const uint32_t m = zaza::lut8Approx2DEighthTwin(src.data() + offset, width, selectors.data() + offset,
                                                      tables.data() + offset, want.data());
      ASSERT_EQ(n, m) << where(width, offset);
      ASSERT_TRUE(got.intactExcept(n)) << where(width, offset);
      ASSERT_TRUE(want.intactExcept(m)) << where(width, offset);
      ASSERT_EQ(0, std::memcmp(got.data(), want.data(), n)) << where(width, offset);
    }
  }
}

void checkBlend(uint32_t (*kernel)(const uint8_t*, const uint8_t*, uint32_t, const uint8_t*, uint8_t*)) {
  std::mt19937 rng(2);
  for (uint32_t width = 0; width <= kMaxWidth; ++width) {
    for (std::size_t offset = 0; offset < kOffsets; ++offset) {
      std::vector<uint8_t> a = randomBytes(offset + width, rng);
      std::vector<uint8_t> b = randomBytes(offset + width, rng);
      std::vector<uint8_t> alpha = randomBytes(offset + width / 8, rng);
      const std::size_t dstOffset = (offset * 7) & 15;
      GuardedRow got(width, dstOffset), want(width, dstOffset);
      const uint32_t n = kernel(a.data() + offset, b.data() + offset, width, alpha.data() + offset, got.data());
      const uint32_t m =
          zaza::alphaBlendEighthTwin(a.data() + offset, b.data() + offset, width, alpha.data() + offset, want.data());
      ASSERT_EQ(n, m) << where(width, offset);
      ASSERT_TRUE(got.intactExcept(n)) << where(width, offset);
      ASSERT_TRUE(want.intactExcept(m)) << where(width, offset);
      ASSERT_EQ(0, std::memcmp(got.data(), want.data(), n)) << where(width, offset);
    }
  }
}

TEST(ExportedKernelsAarch64, AlphaBlendEqualsTwin) { checkBlend(lynAlphaBlendEighthPerRow_asm); }

TEST(ExportedKernelsAarch64, AddConstantIsTheAlphaBlend) {
  EXPECT_EQ(reinterpret_cast<const void*>(&addConstant_kpa),
            reinterpret_cast<const void*>(&lynAlphaBlendEighthPerRow_asm));
  checkBlend(addConstant_kpa);
}

TEST(ExportedKernelsAarch64, ChromaBoostEqualsTwin) {
  std::mt19937 rng(3);
  for (uint32_t width = 0; width <= kMaxWidth; ++width) {
    for (std::size_t offset = 0; offset < kOffsets; ++offset) {
      std::vector<uint8_t> src = randomBytes(offset + width, rng);
      std::vector<uint8_t> gainBytes = randomBytes(offset + width / 8, rng);
      const int8_t* gain = reinterpret_cast<const int8_t*>(gainBytes.data() + offset);
      const std::size_t dstOffset = (offset * 7) & 15;
      GuardedRow got(width, dstOffset), want(width, dstOffset);
      const uint32_t n = lynChromaBoostEighthPerRow_asm(src.data() + offset, width, gain, got.data());
      const uint32_t m = zaza::chromaBoostEighthTwin(src.data() + offset, width, gain, want.data());
      ASSERT_EQ(n, m) << where(width, offset);
      ASSERT_TRUE(got.intactExcept(n)) << where(width, offset);
      ASSERT_TRUE(want.intactExcept(m)) << where(width, offset);
      ASSERT_EQ(0, std::memcmp(got.data(), want.data(), n)) << where(width, offset);
    }
  }
}

// Inputs end where an inaccessible page begins, holding exactly the span the kernel
// processes (nothing at all when it processes nothing): a read beyond it faults.
TEST(ExportedKernelsAarch64, ReadOnlyTheProcessedSpan) {
  std::mt19937 rng(4);
  auto fill = [&rng](uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(rng());
  };
  for (uint32_t width : {0u, 47u, 48u, 55u, 95u, 96u, 127u, 128u, 159u, 600u, 607u, 631u}) {
    const uint32_t n8 = width / 8 > 5 ? width / 8 * 8 : 0;
    PageEndBuffer src(n8), selectors(n8 / 8), tables(64);
    fill(src.data(), n8);
    std::memset(selectors.data(), 0, n8 / 8);
    fill(tables.data(), 64);
    std::vector<uint8_t> dst(width + 1);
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

// Calls each kernel with x19-x28 and d8-d15 set to known values and garbage in the
// upper half of the width register; the registers must survive and the result must
// match the twin's.
TEST(ExportedKernelsAarch64, KeepCalleeSavedRegistersAndIgnoreTheUpperWidth) {
  std::mt19937 rng(5);
  uint64_t sentinels[18];
  for (int i = 0; i < 18; ++i) sentinels[i] = 0x5a00000000000000ull + 0x0101010101ull * static_cast<uint64_t>(i + 1);
  constexpr uint32_t kWidth = 600;
  const uint64_t width = 0xdeadbeef00000000ull | kWidth;
  const std::vector<uint8_t> a = randomBytes(kWidth, rng), b = randomBytes(kWidth, rng);
  const std::vector<uint8_t> params = randomBytes(kWidth / 8, rng);
  std::vector<uint8_t> selectors(kWidth / 8);
  for (std::size_t i = 0; i < selectors.size(); ++i) selectors[i] = params[i] % kTables;
  const std::vector<uint8_t> tables = randomBytes(64 * kTables, rng);
  const int8_t* gain = reinterpret_cast<const int8_t*>(params.data());
  auto u = [](const void* q) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(q)); };

  std::vector<uint8_t> got(kWidth), want(kWidth);
  struct Case {
    const char* name;
    const void* fn;
    uint64_t args[5];
    std::function<uint32_t()> twin;  // writes `want`
  };
  const Case cases[] = {
      {"lut2d",
       reinterpret_cast<const void*>(&lynLUT8Approx2DEighthPerRow_asm),
       {u(a.data()), width, u(selectors.data()), u(tables.data()), u(got.data())},
       [&] { return zaza::lut8Approx2DEighthTwin(a.data(), kWidth, selectors.data(), tables.data(), want.data()); }},
      {"blend",
       reinterpret_cast<const void*>(&lynAlphaBlendEighthPerRow_asm),
       {u(a.data()), u(b.data()), width, u(params.data()), u(got.data())},
       [&] { return zaza::alphaBlendEighthTwin(a.data(), b.data(), kWidth, params.data(), want.data()); }},
      {"boost",
       reinterpret_cast<const void*>(&lynChromaBoostEighthPerRow_asm),
       {u(a.data()), width, u(gain), u(got.data()), 0},
       [&] { return zaza::chromaBoostEighthTwin(a.data(), kWidth, gain, want.data()); }},
  };
  for (const Case& c : cases) {
    const uint32_t count = c.twin();
    ASSERT_GT(count, 0u) << c.name;
    std::fill(got.begin(), got.end(), 0);
    uint64_t after[18];
    const uint64_t n = callWithSentinels(c.fn, c.args, sentinels, after);
    EXPECT_EQ(count, static_cast<uint32_t>(n)) << c.name;
    EXPECT_EQ(0, std::memcmp(got.data(), want.data(), count)) << c.name;
    for (int i = 0; i < 18; ++i) {
      EXPECT_EQ(sentinels[i], after[i]) << c.name << (i < 10 ? " x" : " d") << (i < 10 ? 19 + i : i - 2);
    }
  }
}

}  // namespace
