/*
 * Checks the 256-entry lookup table that generateLutBrightening returns. The first argument
 * chooses between the built-in curve and the identity, and the second moves the index at which
 * that base is read. The expected values pin the curve's landmarks, the rounding of the shift and
 * the clamping at both ends. The last test races threads on a separate OnceBuiltCurve and compares
 * its table with the unshifted curve.
 */
#include "blending/brightening_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

namespace zaza {
namespace {

std::vector<unsigned char> identity() {
  std::vector<unsigned char> v(256);
  for (int i = 0; i < 256; ++i) v[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
  return v;
}

// Landmarks of the built-in curve that a slip in its table would break.
TEST(BrighteningCurve, BuiltInCurveShape) {
  const std::vector<unsigned char> c = generateLutBrightening(true, 0.0f);
  ASSERT_EQ(c.size(), 256u);
  for (int i = 1; i < 256; ++i) EXPECT_LE(c[i - 1], c[i]) << i;
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[32], 64);
  EXPECT_EQ(c[128], 131);
  EXPECT_EQ(c[232], 231);
  int largestLift = 0;
  for (int i = 0; i < 256; ++i) {
    largestLift = std::max(largestLift, c[i] - i);
    if (i >= 29 && i <= 38) {
      EXPECT_EQ(c[i] - i, 32) << i;
    }
    if (i >= 142) {
      EXPECT_LE(std::abs(c[i] - i), 1) << i;
    }
    if (i >= 171 && i <= 232) {
      EXPECT_EQ(c[i], i - 1) << i;
    }
    if (i >= 233) {
      EXPECT_EQ(c[i], i) << i;
    }
    // The curve steps from 231 at 232 to 233 at 233, so no input yields 232.
    EXPECT_NE(c[i], 232) << i;
  }
  EXPECT_EQ(largestLift, 32);
}

TEST(BrighteningCurve, ShiftRoundsToEvenAndHoldsTheEnds) {
  const std::vector<unsigned char> curve = generateLutBrightening(true, 0.0f);
  const std::vector<unsigned char> id = identity();
  EXPECT_EQ(generateLutBrightening(false, 0.0f), id);
  // Halves go to the even neighbour: 0.5 and -0.5 shift by nothing.
  EXPECT_EQ(generateLutBrightening(false, 0.5f), id);
  EXPECT_EQ(generateLutBrightening(false, -0.5f), id);
  EXPECT_EQ(generateLutBrightening(true, 0.5f), curve);

  const std::vector<unsigned char> up = generateLutBrightening(true, 2.5f);  // s = 2
  // Entry i reads curve[i + s], here curve[2] = 5; adding s to the value would give 0 + 2 = 2.
  EXPECT_EQ(up[0], 5);
  EXPECT_EQ(up[1], 8);
  EXPECT_EQ(up[253], 255);
  EXPECT_EQ(up[254], 255);
  EXPECT_EQ(up[255], 255);
  const std::vector<unsigned char> down = generateLutBrightening(true, -1.5f);  // s = -2
  EXPECT_EQ(down[0], 0);
  EXPECT_EQ(down[1], 0);
  EXPECT_EQ(down[2], 0);
  EXPECT_EQ(down[3], 3);
  // Index 130 - 2 = 128.
  EXPECT_EQ(down[130], curve[128]);

  const std::vector<unsigned char> plus10 = generateLutBrightening(false, 10.0f);
  const std::vector<unsigned char> minus10 = generateLutBrightening(false, -10.0f);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(plus10[i], std::min(i + 10, 255)) << i;
    EXPECT_EQ(minus10[i], std::max(i - 10, 0)) << i;
  }
}

TEST(BrighteningCurve, ShiftsOfAWholeRangeOrMoreGiveOneEnd) {
  const float inf = std::numeric_limits<float>::infinity();
  // At 255 even index 0 reads the last entry. 3e9 and infinity do not fit a 32-bit int, so they
  // also cover shifts that cannot be converted directly.
  for (float s : {255.0f, 300.0f, 3e9f, inf}) {
    EXPECT_EQ(generateLutBrightening(true, s), std::vector<unsigned char>(256, 255)) << s;
    EXPECT_EQ(generateLutBrightening(true, -s), std::vector<unsigned char>(256, 0)) << s;
  }
}

TEST(BrighteningCurve, ConcurrentFirstCallsBuildTheTableOnce) {
  brightening_detail::OnceBuiltCurve fresh;
  std::atomic<bool> go{false};
  std::vector<const std::vector<unsigned char>*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < seen.size(); ++t) {
    // t is captured by value because the loop goes on changing it; each thread writes only its own
    // slot of the presized vector.
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      seen[t] = &fresh.get();
    });
  }
  // Releases the spinning threads together so that their first get() calls can overlap.
  go = true;
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(fresh.builds(), 1);
  for (const auto* s : seen) {
    EXPECT_EQ(s, seen[0]);
    EXPECT_EQ(*s, generateLutBrightening(true, 0.0f));
  }
}

}  // namespace
}  // namespace zaza
