// Portable single-precision forms of AArch64's reciprocal estimate (FRECPE) and
// Newton-Raphson reciprocal step (FRECPS), bit for bit, so that code seeded by the
// estimate gives the same bytes on every architecture.
//
// Both follow the architecture's definitions (FPRecipEstimate with RecipEstimate, and
// FPRecipStepFused) for the floating-point control state that Linux and Android run
// with: subnormals kept (FZ = 0), NaN operands propagated rather than replaced by the
// default NaN (DN = 0), rounding to nearest even, no alternative behaviour (AH = 0).
// Self-contained on purpose: the AArch64 check compares it with the instructions.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace zaza {
namespace arm_fp {

inline uint32_t bitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

inline float floatOf(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

constexpr uint32_t kSign = 0x80000000u;
constexpr uint32_t kInfinity = 0x7F800000u;
constexpr uint32_t kQuietBit = 0x00400000u;

inline bool isNaN(uint32_t u) { return (u & ~kSign) > kInfinity; }
inline bool isSignallingNaN(uint32_t u) { return isNaN(u) && (u & kQuietBit) == 0; }

// RecipEstimate: a in 256..511 stands for the fixed-point value a / 512 in [0.5, 1);
// the result in 256..511 stands for r / 256 in [1, 2), the reciprocal rounded to 8 bits
// after evaluating at the midpoint of a's interval.
inline uint32_t recipEstimate9(uint32_t a) {
  a = a * 2 + 1;
  const uint32_t b = (1u << 19) / a;
  return (b + 1) / 2;
}

}  // namespace arm_fp

// FRECPE: an estimate of 1 / operand with about 8 correct bits.
inline float armRecipEstimate(float operand) {
  using namespace arm_fp;
  const uint32_t bits = bitsOf(operand);
  const uint32_t sign = bits & kSign;
  const uint32_t magnitude = bits & ~kSign;
  if (magnitude > kInfinity) return floatOf(bits | kQuietBit);  // NaN: quietened, sign and payload kept
  if (magnitude == kInfinity) return floatOf(sign);             // 1/inf = 0 of the same sign
  // Zero, and every magnitude below 2^-128, whose reciprocal overflows: infinity.
  if (magnitude < 0x00200000u) return floatOf(sign | kInfinity);

  // The operand's fraction widened to 52 bits, as in the double-precision form of the
  // definition, and normalised for subnormals (one or two places, since |x| >= 2^-128).
  int exponent = static_cast<int>(magnitude >> 23);
  const uint64_t kFraction52 = (uint64_t{1} << 52) - 1;
  uint64_t fraction = static_cast<uint64_t>(bits & 0x007FFFFFu) << 29;
  if (exponent == 0) {
    if (((fraction >> 51) & 1) == 0) {
      exponent = -1;
      fraction = (fraction << 2) & kFraction52;
    } else {
      fraction = (fraction << 1) & kFraction52;
    }
  }

  const uint32_t scaled = 256u | static_cast<uint32_t>(fraction >> 44);
  int resultExponent = 253 - exponent;  // -1 .. 254
  const uint32_t estimate = recipEstimate9(scaled);
  uint64_t resultFraction = static_cast<uint64_t>(estimate & 0xFFu) << 44;
  if (resultExponent == 0) {
    resultFraction = (uint64_t{1} << 51) | (resultFraction >> 1);
  } else if (resultExponent == -1) {
    resultFraction = (uint64_t{1} << 50) | (resultFraction >> 2);
    resultExponent = 0;
  }
  return floatOf(sign | (static_cast<uint32_t>(resultExponent) << 23) | static_cast<uint32_t>(resultFraction >> 29));
}

// FRECPS: 2 - op1 * op2 with a single rounding; infinity times zero gives 2 exactly.
inline float armRecipStep(float op1, float op2) {
  using namespace arm_fp;
  const uint32_t a = bitsOf(op1) ^ kSign;  // the instruction negates op1 first, NaN or not
  const uint32_t b = bitsOf(op2);
  // NaN operands: a signalling one first, op1 before op2, quietened.
  if (isSignallingNaN(a)) return floatOf(a | kQuietBit);
  if (isSignallingNaN(b)) return floatOf(b | kQuietBit);
  if (isNaN(a)) return floatOf(a);
  if (isNaN(b)) return floatOf(b);
  const bool inf1 = (a & ~kSign) == kInfinity, inf2 = (b & ~kSign) == kInfinity;
  const bool zero1 = (a & ~kSign) == 0, zero2 = (b & ~kSign) == 0;
  if ((inf1 && zero2) || (zero1 && inf2)) return 2.0f;
  if (inf1 || inf2) return floatOf(((a ^ b) & kSign) | kInfinity);
  // The instruction is a fused multiply-add; an exact zero comes out as +0 when rounding
  // to nearest, as fma gives it.
  return std::fma(floatOf(a), op2, 2.0f);
}

// One Newton-Raphson refinement of w towards 1 / q: w * (2 - w * q), the step by the
// instruction and the product rounded on its own.
inline float armRecipRefine(float w, float q) { return w * armRecipStep(w, q); }

}  // namespace zaza
