// Seeded random bytes for the kernel tests, so that a failure repeats. Free of OpenCV,
// so the AArch64 check can use it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace zaza_test {

inline std::vector<unsigned char> randomBytes(std::size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<unsigned char> v(n);
  for (unsigned char& b : v) b = static_cast<unsigned char>(rng() & 0xFF);
  return v;
}

}  // namespace zaza_test
