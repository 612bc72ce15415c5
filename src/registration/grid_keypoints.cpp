#include "registration/grid_keypoints.h"

#include "registration/fast9.h"

namespace zaza {

namespace {

// Lists the cell's FAST-9 corners at threshold t in raster order; stops when full.
int listCandidates(const uint8_t* origin, size_t stride, int width, int height, int t, int maxCandidates,
                   uint32_t* candidates) {
  int n = 0;
  const unsigned int s = static_cast<unsigned int>(stride);
  for (int y = 3; y < 3 + height; ++y) {
    const uint8_t* row = origin + static_cast<size_t>(y) * stride;
    for (int x = 3; x < 3 + width; ++x) {
      const uint8_t* p = row + x;
      if (!fast9MayBeCorner(p, t, s) || !check_fast9_corner(p, t, s)) continue;
      candidates[2 * n] = static_cast<uint32_t>(x);
      candidates[2 * n + 1] = static_cast<uint32_t>(y);
      if (++n == maxCandidates) return n;
    }
  }
  return n;
}

}  // namespace

bool findCellCorner(const uint8_t* origin, size_t stride, int width, int height, int threshold, int maxCandidates,
                    uint32_t* candidates, uint32_t* scores, int& cornerX, int& cornerY) {
  if (maxCandidates <= 0) return false;
  bool found = false;
  int t = threshold;
  for (;;) {
    const int n = listCandidates(origin, stride, width, height, t, maxCandidates, candidates);
    if (n == 0) break;  // a rescan without candidates keeps the previous best
    uint32_t best = 0;
    int bestIndex = 0;
    for (int i = 0; i < n; ++i) {
      const uint8_t* p = origin + candidates[2 * i + 1] * stride + candidates[2 * i];
      scores[i] = static_cast<uint32_t>(fast9CornerScore(p, static_cast<unsigned int>(stride)));
      if (scores[i] > best) {
        best = scores[i];
        bestIndex = i;
      }
    }
    cornerX = static_cast<int>(candidates[2 * bestIndex]);
    cornerY = static_cast<int>(candidates[2 * bestIndex + 1]);
    found = true;
    if (n < maxCandidates) break;
    t = static_cast<int>(best) + 1;
  }
  return found;
}

}  // namespace zaza
