// FAST-9 segment test on the 16-pixel circle of radius 3, its corner score and the
// cheap necessary test that rejects most pixels before it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zaza {

// Circle offsets (dx, dy), y downward, in circle order; pixels k and k + 8 are opposite.
extern const int kFast9Circle[16][2];

// The byte offset of circle pixel k from its centre, for rows `stride` bytes apart.
inline ptrdiff_t fast9CircleOffset(int k, unsigned int stride) {
  return static_cast<ptrdiff_t>(kFast9Circle[k][1]) * static_cast<ptrdiff_t>(stride) + kFast9Circle[k][0];
}

// True when at least 9 consecutive circle pixels are all brighter than P + threshold
// or all darker than P - threshold (strict comparisons, no saturation). `pixel`
// points at P; `stride` is the number of bytes between rows.
bool check_fast9_corner(const unsigned char* pixel, int threshold, unsigned int stride);

// The largest threshold at which P still passes the segment test:
// max(P - M - 1, m - P - 1), M the smallest arc maximum, m the largest arc minimum.
int fast9CornerScore(const unsigned char* pixel, unsigned int stride);

// False when some opposite pair of circle pixels both lie within [P - t, P + t]
// (t clamped to 0..255, bounds saturated): such a pixel cannot pass the segment test.
bool fast9MayBeCorner(const unsigned char* pixel, int threshold, unsigned int stride);

}  // namespace zaza
