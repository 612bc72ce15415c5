#include "registration/fast9.h"

#include <algorithm>

namespace zaza {

const int kFast9Circle[16][2] = {{0, 3},  {1, 3},   {2, 2},   {3, 1},   {3, 0},  {3, -1}, {2, -2}, {1, -3},
                                 {0, -3}, {-1, -3}, {-2, -2}, {-3, -1}, {-3, 0}, {-3, 1}, {-2, 2}, {-1, 3}};

namespace {

inline int circlePixel(const unsigned char* p, unsigned int stride, int k) { return p[fast9CircleOffset(k, stride)]; }

// True when the 16-bit circular mask has a run of at least 9 set bits.
inline bool hasArcOf9(uint32_t mask16) {
  const uint32_t m = mask16 | (mask16 << 16);  // unrolled once so runs may wrap
  uint32_t x = m & (m >> 1);                   // bit i: bits i..i+1 set
  x &= x >> 2;                                 // i..i+3
  x &= x >> 4;                                 // i..i+7
  x &= m >> 8;                                 // i..i+8
  return (x & 0xFFFFu) != 0;
}

}  // namespace

bool check_fast9_corner(const unsigned char* pixel, int threshold, unsigned int stride) {
  const int p = pixel[0];
  const int hi = p + threshold;
  const int lo = p - threshold;
  uint32_t brighter = 0, darker = 0;
  for (int k = 0; k < 16; ++k) {
    const int c = circlePixel(pixel, stride, k);
    brighter |= static_cast<uint32_t>(c > hi) << k;
    darker |= static_cast<uint32_t>(c < lo) << k;
  }
  return hasArcOf9(brighter) || hasArcOf9(darker);
}

int fast9CornerScore(const unsigned char* pixel, unsigned int stride) {
  // Arc k covers circle pixels k .. k + 8. Its maximum (minimum) is built from runs of
  // 2, 4 and 8 pixels: run8[k] covers k .. k + 7, and pixel k + 8 completes the arc.
  int c[24];
  for (int k = 0; k < 16; ++k) c[k] = circlePixel(pixel, stride, k);
  for (int k = 16; k < 24; ++k) c[k] = c[k - 16];
  int max2[22], min2[22], max4[20], min4[20];
  for (int k = 0; k < 22; ++k) {
    max2[k] = std::max(c[k], c[k + 1]);
    min2[k] = std::min(c[k], c[k + 1]);
  }
  for (int k = 0; k < 20; ++k) {
    max4[k] = std::max(max2[k], max2[k + 2]);
    min4[k] = std::min(min2[k], min2[k + 2]);
  }
  int smallestArcMax = 255, largestArcMin = 0;
  for (int k = 0; k < 16; ++k) {
    const int arcMax = std::max(std::max(max4[k], max4[k + 4]), c[k + 8]);
    const int arcMin = std::min(std::min(min4[k], min4[k + 4]), c[k + 8]);
    smallestArcMax = std::min(smallestArcMax, arcMax);
    largestArcMin = std::max(largestArcMin, arcMin);
  }
  const int p = pixel[0];
  return std::max(p - smallestArcMax - 1, largestArcMin - p - 1);
}

bool fast9MayBeCorner(const unsigned char* pixel, int threshold, unsigned int stride) {
  const int t = std::clamp(threshold, 0, 255);
  const int p = pixel[0];
  const int lo = std::max(p - t, 0);
  const int hi = std::min(p + t, 255);
  for (int k = 0; k < 8; ++k) {
    const int a = circlePixel(pixel, stride, k);
    const int b = circlePixel(pixel, stride, k + 8);
    if (a >= lo && a <= hi && b >= lo && b <= hi) return false;
  }
  return true;
}

}  // namespace zaza
