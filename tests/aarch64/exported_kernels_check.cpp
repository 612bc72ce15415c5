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

#include "aarch64/callee_saved.h"
#include "engine/exported_kernels_ref.h"
#include "orvix_zaza_t4.h"
#include "support/exported_kernel_reads.h"
#include "support/guarded_buffer.h"

namespace {

using zaza_test::GuardedRow;

std::vector<uint8_t> randomBytes(std::size_t n, std::mt19937& rng) {
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) {
    // One draw serves both decisions: bits 8 to 10 select an extreme and bit 0 says which, else
    // the low byte is the value. 0x1801 gives 0xff, 0x0342 gives 0x42.
    const uint32_t r = rng();
    // About one byte in eight is an extreme, so the saturating paths are well covered.
    b = (r & 0x700) == 0 ? ((r & 1) ? 0xff : 0x00) : static_cast<uint8_t>(r);
  }
  return v;
}

constexpr uint32_t kMaxWidth = 600;
// Sixteen consecutive starts cover every position relative to a 16-byte boundary, wherever the
// vector's storage begins.
constexpr std::size_t kOffsets = 16;
constexpr int kTables = 8;

std::string where(uint32_t width, std::size_t offset) {
  return "width " + std::to_string(width) + " offset " + std::to_string(offset);
}

// The kernel processed as many bytes as its twin (n and m), wrote the same bytes and
// neither wrote outside its count.
testing::AssertionResult sameAsTwin(uint32_t n, uint32_t m, const GuardedRow& got, const GuardedRow& want) {
  // Counts go first because the memcmp below reads n bytes from both rows. Bytes between n and the
  // row's width count as outside, so a tail that the kernel does not process must stay untouched.
  if (n != m) return testing::AssertionFailure() << "counts " << n << " and " << m;
  if (!got.intactExcept(n)) return testing::AssertionFailure() << "the kernel wrote outside its " << n << " bytes";
  if (!want.intactExcept(m)) return testing::AssertionFailure() << "the twin wrote outside its " << m << " bytes";
  if (std::memcmp(got.data(), want.data(), n) != 0) return testing::AssertionFailure() << "different bytes";
  return testing::AssertionSuccess();
}

TEST(ExportedKernelsAarch64, Lut2DEqualsTwin) {
  std::mt19937 rng(1);
  for (uint32_t width = 0; width <= kMaxWidth; ++width) {
    for (std::size_t offset = 0; offset < kOffsets; ++offset) {
      std::vector<uint8_t> src = randomBytes(offset + width, rng);
      // One selector per full group of eight pixels: width 23 gets 2, and its last 7 pixels have
      // none.
      std::vector<uint8_t> selectors = randomBytes(offset + width / 8, rng);
      // Keeps selectors within the eight 64-byte tables allocated below; 255 becomes 7.
      for (uint8_t& s : selectors) s %= kTables;
      std::vector<uint8_t> tables = randomBytes(offset + 64 * kTables, rng);
      // Multiplying by the odd 7 visits all sixteen destination offsets, in another order than the
      // source's: 1 goes with 7, 3 with 5. The two agree only at 0 and 8, so a kernel cannot pass
      // by relying on equal alignment.
      const std::size_t dstOffset = (offset * 7) & 15;
      GuardedRow got(width, dstOffset), want(width, dstOffset);
      const uint32_t n = lynLUT8Approx2DEighthPerRow_asm(src.data() + offset, width, selectors.data() + offset,
                                                         tables.data() + offset, got.data());
      const uint32_t m = zaza::lut8Approx2DEighthTwin(src.data() + offset, width, selectors.data() + offset,
                                                      tables.data() + offset, want.data());
      ASSERT_TRUE(sameAsTwin(n, m, got, want)) << where(width, offset);
    }
  }
}

// Takes the kernel as a pointer so that both exported names go through the same rows. A failed
// ASSERT_TRUE leaves only this helper, which is enough as its callers do nothing afterwards.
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
      ASSERT_TRUE(sameAsTwin(n, m, got, want)) << where(width, offset);
    }
  }
}

TEST(ExportedKernelsAarch64, AlphaBlendEqualsTwin) { checkBlend(lynAlphaBlendEighthPerRow_asm); }

TEST(ExportedKernelsAarch64, AddConstantIsTheAlphaBlend) {
  // Demands one shared address, not just equal behaviour. EXPECT_EQ lets the blend check below run
  // even if the addresses differ, which then tells whether the results differ too.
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
      // The same bytes read as signed gains: 0xff is -1 and 0x80 is -128. The extremes that
      // randomBytes favours are therefore 0 and -1 here, while -128 turns up only among the
      // ordinary draws.
      const int8_t* gain = reinterpret_cast<const int8_t*>(gainBytes.data() + offset);
      const std::size_t dstOffset = (offset * 7) & 15;
      GuardedRow got(width, dstOffset), want(width, dstOffset);
      const uint32_t n = lynChromaBoostEighthPerRow_asm(src.data() + offset, width, gain, got.data());
      const uint32_t m = zaza::chromaBoostEighthTwin(src.data() + offset, width, gain, want.data());
      ASSERT_TRUE(sameAsTwin(n, m, got, want)) << where(width, offset);
    }
  }
}

// Equal output cannot reveal an overread, since a kernel may load bytes past its input and discard
// them; hence a check of its own.
TEST(ExportedKernelsAarch64, ReadOnlyTheProcessedSpan) { zaza_test::expectKernelsReadOnlyTheProcessedSpan(); }

// Calls each kernel with x19-x28 and d8-d15 set to known values and garbage in the
// upper half of the width register; the registers must survive and the result must
// match the twin's.
TEST(ExportedKernelsAarch64, KeepCalleeSavedRegistersAndIgnoreTheUpperWidth) {
  std::mt19937 rng(5);
  constexpr uint32_t kWidth = 600;
  // The calling convention leaves the upper half of a register holding a 32-bit argument
  // undefined. The kernel gets 0xdeadbeef00000258 and must see 600; one that counted in the full x
  // register would run far past the buffers.
  const uint64_t width = 0xdeadbeef00000000ull | kWidth;
  const std::vector<uint8_t> a = randomBytes(kWidth, rng), b = randomBytes(kWidth, rng);
  const std::vector<uint8_t> params = randomBytes(kWidth / 8, rng);
  std::vector<uint8_t> selectors(kWidth / 8);
  for (std::size_t i = 0; i < selectors.size(); ++i) selectors[i] = params[i] % kTables;
  const std::vector<uint8_t> tables = randomBytes(64 * kTables, rng);
  const int8_t* gain = reinterpret_cast<const int8_t*>(params.data());
  // Turns a pointer into the integer that the trampoline loads into an argument register.
  auto u = [](const void* q) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(q)); };

  std::vector<uint8_t> got(kWidth), want(kWidth);
  struct Case {
    const char* name;
    const void* fn;
    // In the order of the kernel's parameters; entries left out of an initialiser are zero. The
    // width comes second for lut2d and boost but third for blend, which has two sources.
    uint64_t args[9];
    // Captures by reference and fills the one buffer shared by all cases, so it has to run in the
    // same iteration as the comparison with it.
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
    // A count of zero would let the memcmp below pass without comparing anything.
    ASSERT_GT(count, 0u) << c.name;
    // The cases share got, so bytes left by the previous kernel must not stand in for bytes this
    // one failed to write.
    std::fill(got.begin(), got.end(), 0);
    const uint64_t n = zaza_test::callKeepingCalleeSaved(c.fn, c.args, c.name);
    // Only the low half of x0 carries a 32-bit result; the upper half may hold anything, so it is
    // cut off before comparing.
    EXPECT_EQ(count, static_cast<uint32_t>(n)) << c.name;
    EXPECT_EQ(0, std::memcmp(got.data(), want.data(), count)) << c.name;
  }
}

}  // namespace
