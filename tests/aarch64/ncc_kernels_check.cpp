// The NCC matcher's AArch64 kernels against their portable references: lynV5w_1 in
// assembly (equal integral rows and column sums for widths 0 .. 40, 64, 257 and more, at
// any start offset and stride, nothing written past the processed columns, the
// callee-saved registers kept) and the Advanced SIMD cross sums.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "aarch64/callee_saved.h"
#include "orvix_zaza_t4.h"
#include "registration/ncc_cross_sums.h"
#include "registration/ncc_integral_rows.h"

namespace {

// Fills the outputs before a call. Both sides start from the same fill, so a write where the twin
// makes none shows up as a difference.
constexpr uint32_t kSentinel = 0xA5A5A5A5u;

// Buffers of one call: four source rows and four rows of each output, with slack
// around them, and the two running column-sum arrays.
struct KernelCall {
  std::vector<uint8_t> src;
  std::vector<uint32_t> sum, sq, colSum, colSq;
  // Strides count elements of their own buffer: bytes for src, 32-bit words for sum and sq.
  int64_t width, srcStride, sumStride, sqStride;
  size_t srcOffset, outOffset;

  // Draws everything from rng in a fixed order, so two calls built from equal generator states
  // hold identical data, offsets and strides.
  KernelCall(int64_t w, std::mt19937& rng) : width(w) {
    // A negative width counts as zero for the buffer sizes only; the kernel still receives it
    // unchanged.
    const int64_t span = w > 0 ? w : 0;
    srcOffset = rng() % 16;
    outOffset = rng() % 4;
    // Strides are never below the width, so rows cannot overlap, and may equal it, which leaves no
    // gap between them.
    srcStride = span + static_cast<int64_t>(rng() % 24);
    sumStride = span + static_cast<int64_t>(rng() % 9);
    sqStride = span + static_cast<int64_t>(rng() % 9);
    src.resize(srcOffset + 4 * srcStride + 32);
    for (auto& p : src) p = static_cast<uint8_t>(rng());
    sum.assign(outOffset + 4 * sumStride + 16, kSentinel);
    sq.assign(outOffset + 4 * sqStride + 16, kSentinel);
    colSum.resize(span + 16);
    colSq.resize(span + 16);
    // Column sums of earlier rows, some of them close to wrapping.
    for (size_t x = 0; x < colSum.size(); ++x) {
      // Sums must wrap modulo 2^32 as the twin's do: 0xFFFFFFFF - 100 plus four pixels of 255
      // becomes 919. The other columns start below what 64 rows of 255 would add up to.
      colSum[x] = (x % 5 == 0) ? 0xFFFFFFFFu - rng() % 4096 : rng() % (255u * 64);
      colSq[x] = (x % 7 == 0) ? 0xFFFFFFFFu - rng() % 65536 : rng() % (65025u * 64);
    }
  }

  // Argument k as a raw register value, in the parameter order used by runAsm; the two must be
  // changed together. Number 8 is the one passed on the stack.
  uint64_t args(int k) {
    switch (k) {
      case 0:
        return reinterpret_cast<uint64_t>(src.data() + srcOffset);
      case 1:
        return static_cast<uint64_t>(width);
      case 2:
        return static_cast<uint64_t>(srcStride);
      case 3:
        return reinterpret_cast<uint64_t>(sum.data() + outOffset);
      case 4:
        return reinterpret_cast<uint64_t>(sq.data() + outOffset);
      case 5:
        return static_cast<uint64_t>(sumStride);
      case 6:
        return static_cast<uint64_t>(sqStride);
      case 7:
        return reinterpret_cast<uint64_t>(colSum.data());
      default:
        return reinterpret_cast<uint64_t>(colSq.data());
    }
  }

  void runTwin() {
    zaza::integralRows4Twin(src.data() + srcOffset, width, srcStride, sum.data() + outOffset, sq.data() + outOffset,
                            sumStride, sqStride, colSum.data(), colSq.data());
  }
  void runAsm() {
    lynV5w_1(src.data() + srcOffset, width, srcStride, sum.data() + outOffset, sq.data() + outOffset, sumStride,
             sqStride, colSum.data(), colSq.data());
  }
};

// Compares whole buffers, slack included, so stray writes count as well as wrong sums. src is
// compared to show that the input was not modified.
void expectSame(const KernelCall& a, const KernelCall& b) {
  EXPECT_EQ(a.sum, b.sum);
  EXPECT_EQ(a.sq, b.sq);
  EXPECT_EQ(a.colSum, b.colSum);
  EXPECT_EQ(a.colSq, b.colSq);
  EXPECT_EQ(a.src, b.src);
}

TEST(IntegralRowsAsm, EqualsTheTwinForEveryWidthAndOffset) {
  std::vector<int64_t> widths;
  for (int64_t w = 0; w <= 40; ++w) widths.push_back(w);
  for (int64_t w : {64, 257, 100, 129, 511, 1000}) widths.push_back(w);
  for (int64_t w : widths) {
    for (unsigned seed = 0; seed < 12; ++seed) {
      SCOPED_TRACE(testing::Message() << "width " << w << ", seed " << seed);
      // r2 is a copy taken before any draw, which is what makes the two calls identical.
      std::mt19937 r1(seed * 977 + static_cast<unsigned>(w)), r2 = r1;
      KernelCall twin(w, r1), ours(w, r2);
      twin.runTwin();
      ours.runAsm();
      expectSame(twin, ours);
      // expectSame does not stop the test by itself; this ends it at the first failing width and
      // seed.
      if (HasFailure()) return;
    }
  }
}

TEST(IntegralRowsAsm, ShortAndNegativeWidthsWriteNothing) {
  // Widths below 8 must leave everything alone, the running column sums included, so the reference
  // is a copy of the untouched state and no twin is run.
  for (int64_t w : {-1, -8, -1000, 0, 1, 7}) {
    std::mt19937 rng(5);
    KernelCall ours(w, rng);
    const KernelCall before = ours;
    ours.runAsm();
    expectSame(before, ours);
  }
}

TEST(IntegralRowsAsm, KeepsCalleeSavedRegisters) {
  for (int64_t w : {0, 8, 24, 257}) {
    std::mt19937 r1(9), r2 = r1;
    KernelCall twin(w, r1), ours(w, r2);
    twin.runTwin();
    uint64_t args[9];
    // Addresses taken here stay valid because the vectors are not resized after construction.
    for (int k = 0; k < 9; ++k) args[k] = ours.args(k);
    zaza_test::callKeepingCalleeSaved(reinterpret_cast<const void*>(&lynV5w_1), args, "width " + std::to_string(w));
    expectSame(twin, ours);
  }
}

TEST(NccCrossSumsNeon, EqualsTheReference) {
  std::mt19937 rng(8);
  for (int count = 0; count <= 40; ++count) {
    for (int offset = 0; offset < 16; ++offset) {
      const ptrdiff_t stride = count + 7 + offset + static_cast<ptrdiff_t>(rng() % 9);
      // The 8x8 patch slides over count positions, so each of eight rows needs count + 7 bytes: 10
      // for a count of 3. The last row begins at 7 * stride.
      std::vector<uint8_t> window(offset + 7 * stride + count + 7);  // exactly the bytes read
      std::vector<uint8_t> patch(64);
      // With all bytes 255 a sum reaches its maximum, 64 * 65025 = 4161600, far beyond 16 bits.
      const bool extreme = offset % 4 == 0;
      for (auto& p : window) p = extreme ? 255 : static_cast<uint8_t>(rng());
      for (auto& p : patch) p = extreme ? 255 : static_cast<uint8_t>(rng());
      // Sums of byte products are never negative, so -7 marks an unwritten entry. The extra last
      // entry catches a write past count and keeps the vectors non-empty at count 0.
      std::vector<int32_t> want(count + 1, -7), got(count + 1, -7);
      zaza::nccCrossSumsRef(patch.data(), window.data() + offset, stride, count, want.data());
      zaza::nccCrossSums(patch.data(), window.data() + offset, stride, count, got.data());
      ASSERT_EQ(want, got) << "count " << count << ", offset " << offset;
    }
  }
}

}  // namespace
