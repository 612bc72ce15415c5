// The FAST-9 segment test, its score and its prescreen against a brute-force
// segment test on random 7x7 patches.
#include "registration/fast9.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "registration/fast9_prescreen.h"

namespace zaza {
namespace {

constexpr int kStride = 7;

// The segment test written out: some run of 9 consecutive circle pixels (wrapping
// around) all brighter than P + t, or all darker than P - t.
bool bruteForceCorner(const uint8_t* patch, int t) {
  const int p = patch[3 * kStride + 3];
  for (int start = 0; start < 16; ++start) {
    bool allBrighter = true, allDarker = true;
    for (int j = 0; j < 9; ++j) {
      const int k = (start + j) % 16;
      const int c = patch[(3 + kFast9Circle[k][1]) * kStride + 3 + kFast9Circle[k][0]];
      allBrighter = allBrighter && c > p + t;
      allDarker = allDarker && c < p - t;
    }
    if (allBrighter || allDarker) return true;
  }
  return false;
}

// Patches of several kinds: plain noise (few corners), and a centre with circle
// pixels drawn from dark / similar / bright groups (many corners and near misses).
void fillPatch(std::mt19937& rng, uint8_t* patch, int kind) {
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < kStride * kStride; ++i) patch[i] = static_cast<uint8_t>(byte(rng));
  if (kind == 0) return;
  const int p = byte(rng);
  patch[3 * kStride + 3] = static_cast<uint8_t>(p);
  std::uniform_int_distribution<int> group(0, kind == 1 ? 2 : 1);
  const int bias = kind == 3 ? 1 : 0;  // kind 3: mostly one side
  for (int k = 0; k < 16; ++k) {
    const int g = std::min(2, group(rng) + bias);
    int c;
    if (g == 0) {
      c = p - 1 - std::uniform_int_distribution<int>(0, 80)(rng);
    } else if (g == 1) {
      c = p + std::uniform_int_distribution<int>(-40, 40)(rng);
    } else {
      c = p + 1 + std::uniform_int_distribution<int>(0, 80)(rng);
    }
    patch[(3 + kFast9Circle[k][1]) * kStride + 3 + kFast9Circle[k][0]] = static_cast<uint8_t>(std::clamp(c, 0, 255));
  }
}

TEST(Fast9, SegmentTestScoreAndPrescreenMatchBruteForce) {
  std::mt19937 rng(7);
  uint8_t patch[kStride * kStride];
  int corners = 0;
  for (int n = 0; n < 40000; ++n) {
    fillPatch(rng, patch, n % 4);
    const uint8_t* centre = patch + 3 * kStride + 3;
    // Largest threshold at which the brute-force test still passes (-1: none).
    // (Passing is monotone in t.)
    int best = -1;
    while (best < 255 && bruteForceCorner(patch, best + 1)) ++best;
    const int score = fast9CornerScore(centre, kStride);
    if (best >= 0) {
      ASSERT_EQ(score, best) << "patch " << n;
    } else {
      ASSERT_LT(score, 0) << "patch " << n;
    }
    for (int t : {0, 1, 10, 20, 30, 31, 45, 60, 100, 254, 255, 300}) {
      const bool expected = bruteForceCorner(patch, t);
      ASSERT_EQ(check_fast9_corner(centre, t, kStride), expected) << "patch " << n << " t " << t;
      // The prescreen never rejects a corner.
      if (expected) {
        ASSERT_TRUE(fast9MayBeCorner(centre, t, kStride)) << "patch " << n << " t " << t;
      }
      corners += expected;
    }
  }
  EXPECT_GT(corners, 10000);  // the patch kinds do exercise the corner branch
}

TEST(Fast9, PrescreenRejectsAnOppositePairInsideTheBand) {
  uint8_t patch[kStride * kStride];
  std::fill(patch, patch + sizeof patch, 200);
  patch[3 * kStride + 3] = 100;  // everything around is brighter: a corner
  EXPECT_TRUE(fast9MayBeCorner(patch + 3 * kStride + 3, 30, kStride));
  // Circle pixels 2 and 10 close to P: no arc of 9 can avoid both.
  patch[(3 + kFast9Circle[2][1]) * kStride + 3 + kFast9Circle[2][0]] = 120;
  patch[(3 + kFast9Circle[10][1]) * kStride + 3 + kFast9Circle[10][0]] = 80;
  EXPECT_FALSE(fast9MayBeCorner(patch + 3 * kStride + 3, 30, kStride));
  EXPECT_FALSE(check_fast9_corner(patch + 3 * kStride + 3, 30, kStride));
  // Saturated bounds: P = 250 with t = 30 spans up to 255, so 255 lies inside.
  std::fill(patch, patch + sizeof patch, 255);
  patch[3 * kStride + 3] = 250;
  EXPECT_FALSE(fast9MayBeCorner(patch + 3 * kStride + 3, 30, kStride));
}

TEST(Fast9, PrescreenRowEqualsOnePixelAtATime) {
  // Rows of an image allocated to its exact size (so that ASan sees any read past its
  // circles), at many widths and start columns; pixels near a band edge, so that both
  // outcomes occur.
  std::mt19937 rng(5);
  for (int cols : {7, 8, 21, 22, 23, 37, 38, 40, 61, 100}) {
    const int rows = 9;
    std::vector<uint8_t> img(static_cast<size_t>(rows) * cols);
    for (auto& v : img) v = static_cast<uint8_t>(std::uniform_int_distribution<int>(60, 140)(rng));
    for (size_t i = 0; i < img.size(); i += 7) img[i] = static_cast<uint8_t>(rng() & 255);
    const int y = 3 + static_cast<int>(rng() % (rows - 6));
    for (int start = 3; start <= cols - 4; ++start) {
      const int available = cols - 3 - start;
      for (int count : {1, 15, 16, 17, available / 2 + 1, available - 1, available}) {
        if (count < 1 || count > available) continue;
        for (int t : {-5, 0, 20, 30, 45, 255, 400}) {
          const uint8_t* first = img.data() + static_cast<size_t>(y) * cols + start;
          std::vector<uint8_t> got(count, 9), want(count, 9);
          ptrdiff_t offsets[16];
          fast9CircleOffsets(cols, offsets);
          fast9PrescreenRow(first, offsets, cols, t, count, available, got.data());
          fast9_detail::prescreenRowReference(first, cols, t, count, want.data());
          ASSERT_EQ(got, want) << cols << " " << start << " " << count << " " << t;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zaza
