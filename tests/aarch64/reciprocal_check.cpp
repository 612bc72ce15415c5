// Compares the portable reciprocal estimate and step (engine/arm_reciprocal.h) with the
// AArch64 instructions FRECPE and FRECPS, bit for bit, in their scalar and vector forms.
// On another architecture there is nothing to compare with and the file holds no test.
#include <gtest/gtest.h>

#if defined(__aarch64__)

#include <arm_neon.h>

#include <cstdint>
#include <vector>

#include "engine/arm_reciprocal.h"

namespace {

using zaza::arm_fp::bitsOf;
using zaza::arm_fp::floatOf;

float hwEstimate(float x) {
  float r;
  asm volatile("frecpe %s0, %s1" : "=w"(r) : "w"(x));
  return r;
}
float hwStep(float a, float b) {
  float r;
  asm volatile("frecps %s0, %s1, %s2" : "=w"(r) : "w"(a), "w"(b));
  return r;
}

// xorshift64*: a fixed sequence, so that a failure repeats.
struct Random {
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint32_t next() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return static_cast<uint32_t>((s * 2685821657736338717ull) >> 32);
  }
};

std::vector<uint32_t> specialOperands() {
  std::vector<uint32_t> v = {
      0x00000000u, 0x80000000u,                            // zeros
      0x00000001u, 0x80000001u, 0x007FFFFFu, 0x807FFFFFu,  // smallest and largest subnormals
      0x00200000u, 0x801FFFFFu, 0x00200001u, 0x003FFFFFu,  // around 2^-128, where the estimate overflows
      0x00400000u, 0x00400001u, 0x00600000u,               // around 2^-127
      0x00800000u, 0x80800000u, 0x7F7FFFFFu, 0xFF7FFFFFu,  // smallest and largest normals
      0x7F800000u, 0xFF800000u,                            // infinities
      0x7FC00000u, 0xFFC00000u, 0x7FC12345u, 0x7F800001u,  // quiet and signalling NaNs with payloads
      0xFF812345u, 0x7FBFFFFFu,
  };
  for (uint32_t e = 0; e < 255; ++e) {  // every power of two, both signs, and neighbours
    v.push_back(e << 23);
    v.push_back((e << 23) | 0x80000000u);
    v.push_back((e << 23) | 0x007FFFFFu);
    v.push_back((e << 23) | 0x00000001u);
  }
  for (uint32_t m = 0; m < 512; ++m) v.push_back(0x3F800000u | (m << 14));  // every estimate table index
  return v;
}

// Counts mismatches and reports the first few.
struct Mismatches {
  int count = 0;
  void check(const char* what, uint32_t a, uint32_t b, uint32_t emulated, uint32_t hardware) {
    if (emulated == hardware) return;
    if (count++ < 20) {
      ADD_FAILURE() << what << std::hex << ": a=" << a << " b=" << b << " emulated=" << emulated
                    << " hardware=" << hardware;
    }
  }
};

void checkEstimate(Mismatches& m, uint32_t a) {
  m.check("FRECPE", a, 0, bitsOf(zaza::armRecipEstimate(floatOf(a))), bitsOf(hwEstimate(floatOf(a))));
}

void checkStep(Mismatches& m, uint32_t a, uint32_t b) {
  m.check("FRECPS", a, b, bitsOf(zaza::armRecipStep(floatOf(a), floatOf(b))), bitsOf(hwStep(floatOf(a), floatOf(b))));
}

TEST(ArmReciprocal, EstimateMatchesFrecpe) {
  Mismatches m;
  for (uint32_t a : specialOperands()) checkEstimate(m, a);
  Random rng;
  for (int i = 0; i < 4000000; ++i) checkEstimate(m, rng.next());
  EXPECT_EQ(m.count, 0);
}

TEST(ArmReciprocal, StepMatchesFrecps) {
  Mismatches m;
  const std::vector<uint32_t> special = specialOperands();
  for (uint32_t a : special) {
    for (uint32_t b : special) checkStep(m, a, b);
  }
  Random rng;
  for (int i = 0; i < 2000000; ++i) checkStep(m, rng.next(), rng.next());
  // Operands as the refinement meets them: w close to 1 / q, where 2 - w * q cancels to
  // about 1 and every bit of the fused result counts.
  for (int i = 0; i < 2000000; ++i) {
    const uint32_t q = rng.next();
    const float w = zaza::armRecipEstimate(floatOf(q));
    const float w2 = zaza::armRecipRefine(w, floatOf(q));
    checkStep(m, bitsOf(w), q);
    checkStep(m, bitsOf(w2), q);
    checkStep(m, bitsOf(w2) ^ (rng.next() & 0xFu), q);
  }
  EXPECT_EQ(m.count, 0);
}

// The vector instructions share the scalar definitions; a sample of lanes checks that.
TEST(ArmReciprocal, VectorFormsMatchVrecpeqAndVrecpsq) {
  Mismatches m;
  const std::vector<uint32_t> special = specialOperands();
  Random rng;
  for (int i = 0; i < 200000; ++i) {
    uint32_t a[4], b[4];
    for (int k = 0; k < 4; ++k) {
      a[k] = (i & 1) ? special[rng.next() % special.size()] : rng.next();
      b[k] = (i & 2) ? special[rng.next() % special.size()] : rng.next();
    }
    uint32_t e[4], s[4];
    vst1q_u32(e, vreinterpretq_u32_f32(vrecpeq_f32(vreinterpretq_f32_u32(vld1q_u32(a)))));
    vst1q_u32(s, vreinterpretq_u32_f32(
                     vrecpsq_f32(vreinterpretq_f32_u32(vld1q_u32(a)), vreinterpretq_f32_u32(vld1q_u32(b)))));
    for (int k = 0; k < 4; ++k) {
      m.check("vrecpeq", a[k], 0, bitsOf(zaza::armRecipEstimate(floatOf(a[k]))), e[k]);
      m.check("vrecpsq", a[k], b[k], bitsOf(zaza::armRecipStep(floatOf(a[k]), floatOf(b[k]))), s[k]);
    }
  }
  EXPECT_EQ(m.count, 0);
}

}  // namespace

#endif  // __aarch64__
