// NCC patch matching: the fast integer path, its sub-pixel refinement and acceptance,
// and the general path through OpenCV.
#include "registration/ncc_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "support/log_capture.h"
#include "support/random_bytes.h"

namespace zaza {
namespace {

const cv::Point_<float> kUntouched(-99.0f, -77.0f);

cv::Mat noiseImage(int rows, int cols, unsigned seed) {
  std::vector<unsigned char> bytes = zaza_test::randomBytes(static_cast<size_t>(rows) * cols, seed);
  return cv::Mat(rows, cols, CV_8U, bytes.data()).clone();
}

// A smooth texture without repeats: random Gaussian blobs of radius about 1.1 pixels,
// evaluated at (x + ox, y + oy), so that shifted copies are exact.
cv::Mat smoothImage(int rows, int cols, double ox, double oy) {
  struct Blob {
    double x, y, a;
  };
  static const std::vector<Blob> blobs = [] {
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> pos(-4.0, 68.0), amp(-60.0, 60.0);
    std::vector<Blob> b;
    for (int k = 0; k < 900; ++k) b.push_back({pos(rng), pos(rng), amp(rng)});
    return b;
  }();
  cv::Mat m(rows, cols, CV_8U);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      const double u = x + ox, v = y + oy;
      double f = 128.0;
      for (const Blob& b : blobs) f += b.a * std::exp(-((u - b.x) * (u - b.x) + (v - b.y) * (v - b.y)) / 2.5);
      m.at<uint8_t>(y, x) = cv::saturate_cast<uint8_t>(std::lround(f));
    }
  }
  return m;
}

// The search window as the trackers pass it: a region of a wider image.
cv::Mat windowOf(const cv::Mat& image, int size) { return image(cv::Rect(20, 20, size, size)); }

TEST(MatchNCC, FindsAnExactPatchAtEveryOffsetOfAnEighteenWindow) {
  const cv::Mat image = noiseImage(64, 64, 1);
  const cv::Mat window = windowOf(image, 18);
  struct Case {
    int dx, dy;
    bool wholeX, wholeY;  // no refinement possible along that axis
  };
  // Refinement needs -r < d < r - 1 (r = 5): never at -5, 4 and 5.
  const Case cases[] = {{0, 0, false, false}, {5, 5, true, true},   {-5, -5, true, true}, {4, -4, true, false},
                        {-4, 4, false, true}, {2, -5, false, true}, {-5, 3, true, false}, {3, 1, false, false}};
  zaza_test::LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.dx << ", " << c.dy);
    const cv::Mat patch = window(cv::Rect(5 + c.dx, 5 + c.dy, 8, 8)).clone();
    cv::Point_<float> match = kUntouched;
    ASSERT_TRUE(matchNCC(window, patch, 1.0, match));  // a perfect match scores 128
    EXPECT_NEAR(match.x, 5 + c.dx, 0.5);
    EXPECT_NEAR(match.y, 5 + c.dy, 0.5);
    if (c.wholeX) {
      EXPECT_EQ(match.x, 5 + c.dx);
    }
    if (c.wholeY) {
      EXPECT_EQ(match.y, 5 + c.dy);
    }
    // A patch that is itself a region (not continuous) matches the same way.
    cv::Point_<float> viaView = kUntouched;
    ASSERT_TRUE(matchNCC(window, window(cv::Rect(5 + c.dx, 5 + c.dy, 8, 8)), 1.0, viaView));
    EXPECT_EQ(viaView, match);
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST(MatchNCC, RefinesAFractionalShiftToSubPixelPrecision) {
  const cv::Mat image = smoothImage(64, 64, 0.0, 0.0);
  const cv::Mat window = windowOf(image, 18);
  const double shifts[][2] = {{0.3, 0.0}, {-0.3, 0.25}, {0.2, -0.35}, {-1.4, 2.3}};
  for (const auto& s : shifts) {
    SCOPED_TRACE(testing::Message() << "shift " << s[0] << ", " << s[1]);
    // The patch samples the texture at window position (5 + sx, 5 + sy).
    const cv::Mat patch = smoothImage(8, 8, 20 + 5 + s[0], 20 + 5 + s[1]);
    cv::Point_<float> match = kUntouched;
    ASSERT_TRUE(matchNCC(window, patch, 0.5, match));
    // The parabola through integer scores is biased toward the whole pixel, but it must
    // come within 0.2 pixels and closer than the whole-pixel position.
    const double errorX = std::fabs(match.x - (5 + s[0])), errorY = std::fabs(match.y - (5 + s[1]));
    EXPECT_LT(errorX, 0.2);
    EXPECT_LT(errorY, 0.2);
    EXPECT_TRUE(s[0] == 0 || errorX < std::fabs(s[0] - std::round(s[0])));
    EXPECT_TRUE(s[1] == 0 || errorY < std::fabs(s[1] - std::round(s[1])));
  }
}

TEST(MatchNCC, SmallWindowsAndOtherSizes) {
  const cv::Mat image = noiseImage(64, 64, 2);
  struct Case {
    int cols, rows, px, py;  // window size, patch position in it
  };
  // 10 x 10: fast path with positions -1 .. 1, never refined. 8 x 8: a single position.
  // The others take the general path: whole pixels.
  const Case cases[] = {{10, 10, 2, 0}, {10, 10, 1, 1}, {8, 8, 0, 0},   {9, 9, 1, 0},
                        {20, 20, 7, 3}, {10, 12, 2, 4}, {11, 11, 3, 1}, {30, 30, 17, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows << " at " << c.px << "," << c.py);
    const cv::Mat window = image(cv::Rect(20, 20, c.cols, c.rows));
    const cv::Mat patch = window(cv::Rect(c.px, c.py, 8, 8)).clone();
    cv::Point_<float> match = kUntouched;
    ASSERT_TRUE(matchNCC(window, patch, 0.9, match));
    EXPECT_EQ(match, cv::Point_<float>(static_cast<float>(c.px), static_cast<float>(c.py)));
  }
  // A patch of another size always takes the general path.
  const cv::Mat window = image(cv::Rect(20, 20, 18, 18));
  cv::Point_<float> match = kUntouched;
  ASSERT_TRUE(matchNCC(window, window(cv::Rect(4, 6, 7, 9)).clone(), 0.9, match));
  EXPECT_EQ(match, cv::Point_<float>(4.0f, 6.0f));
}

TEST(MatchNCC, FlatPatchesAndFlatWindowsNeverMatch) {
  const cv::Mat image = noiseImage(64, 64, 3);
  const cv::Mat flatPatch(8, 8, CV_8U, cv::Scalar(90));
  cv::Mat flatImage(64, 64, CV_8U, cv::Scalar(140));
  const cv::Mat texturedPatch = image(cv::Rect(0, 0, 8, 8)).clone();
  struct Case {
    const char* name;
    cv::Mat window, patch;
  };
  const Case cases[] = {
      {"flat patch, fast path", windowOf(image, 18), flatPatch},
      {"flat patch, 10x12 window", image(cv::Rect(20, 20, 10, 12)), flatPatch},
      {"flat patch, 9x9 window", image(cv::Rect(20, 20, 9, 9)), flatPatch},
      {"flat window, fast path", windowOf(flatImage, 18), texturedPatch},
      {"flat window, 13x13 window", windowOf(flatImage, 13), texturedPatch},
      {"flat window and patch, 11x11 window", windowOf(flatImage, 11), flatPatch},
  };
  for (const Case& c : cases) {
    cv::Point_<float> match = kUntouched;
    EXPECT_FALSE(matchNCC(c.window, c.patch, 0.5, match)) << c.name;
    EXPECT_EQ(match, kUntouched) << c.name;
  }
  // What the general path has to guard against: OpenCV scores a flat template 1 everywhere.
  cv::Mat result;
  cv::matchTemplate(image(cv::Rect(20, 20, 10, 12)), flatPatch, result, cv::TM_CCOEFF_NORMED);
  double maxValue = 0;
  cv::minMaxLoc(result, nullptr, &maxValue);
  EXPECT_EQ(maxValue, 1.0);
}

TEST(MatchNCC, FastPathNeedsAWindowStrideWiderThanTheWindow) {
  const cv::Mat image = noiseImage(64, 64, 4);
  const cv::Mat view = windowOf(image, 18);
  const cv::Mat patch = view(cv::Rect(6, 3, 8, 8)).clone();
  cv::Point_<float> match = kUntouched;
  EXPECT_FALSE(matchNCC(view.clone(), patch, 0.5, match));  // continuous: stride 18
  EXPECT_EQ(match, kUntouched);
  EXPECT_TRUE(matchNCC(view, patch, 0.5, match));
  EXPECT_TRUE(matchNCC(cv::Mat(), patch, 0.5, match) == false);
}

// The correlation score of the best position, computed from its definition.
struct Reference {
  int u = -1, v = -1, score = -1000;
};

Reference referenceScore(const cv::Mat& window, const cv::Mat& patch) {
  const int n = window.rows;
  int sp = 0, sp2 = 0;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) sp += patch.at<uint8_t>(i, j), sp2 += patch.at<uint8_t>(i, j) * patch.at<uint8_t>(i, j);
  }
  const int patchTerm = sp2 - sp * sp / 64;
  Reference best;
  double bestRatio = -1.0;
  for (int v = 0; v <= n - 8; ++v) {
    for (int u = 0; u <= n - 8; ++u) {
      int x = 0, s = 0, q = 0;
      for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
          const int w = window.at<uint8_t>(v + i, u + j);
          x += patch.at<uint8_t>(i, j) * w, s += w, q += w * w;
        }
      }
      const int k = x - sp * s / 64;
      const int var = q - s * s / 64;
      if (k <= 0) continue;
      const double ratio = double(k) * k / var;
      if (ratio > bestRatio) {
        bestRatio = ratio;
        const float score = (float(k) * 128.0f) / std::sqrt(float(patchTerm) * float(var));
        best = {u, v, int(score + 0.5f)};
      }
    }
  }
  return best;
}

TEST(MatchNCC, HalfThresholdAcceptsAScoreOf64AndRejects63) {
  const cv::Mat image = noiseImage(64, 64, 5);
  const cv::Mat window = windowOf(image, 18);
  std::mt19937 rng(6);
  bool seen63 = false, seen64 = false;
  for (int attempt = 0; attempt < 20000 && !(seen63 && seen64); ++attempt) {
    // The block at (5, 5) mixed with noise until its correlation is near 0.5.
    const double a = 0.35 + 0.3 * (rng() % 1000) / 1000.0;
    cv::Mat patch(8, 8, CV_8U);
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 8; ++j) {
        patch.at<uint8_t>(i, j) =
            cv::saturate_cast<uint8_t>((1 - a) * window.at<uint8_t>(5 + i, 5 + j) + a * (rng() % 256));
      }
    }
    const Reference ref = referenceScore(window, patch);
    if (ref.score != 63 && ref.score != 64) continue;
    (ref.score == 64 ? seen64 : seen63) = true;
    cv::Point_<float> match = kUntouched;
    EXPECT_EQ(matchNCC(window, patch, 0.5, match), ref.score == 64) << "score " << ref.score;
    if (ref.score == 64) {
      EXPECT_NEAR(match.x, ref.u, 0.5);
      EXPECT_NEAR(match.y, ref.v, 0.5);
    } else {
      EXPECT_EQ(match, kUntouched);
    }
  }
  EXPECT_TRUE(seen63 && seen64);
}

TEST(CalcNCC, ScalesBy128AndRoundsHalfAwayFromZero) {
  // Tables giving a block sum of 0 and a squared sum of var at (x, y) = (1, 2), pitch 19.
  struct Case {
    int cov, patchTerm;
    unsigned var;
    int score;
  };
  const Case cases[] = {
      {1, 256, 256, 1},      // 0.5 -> 1
      {-1, 256, 256, -1},    // -0.5 -> -1
      {3, 256, 256, 2},      // 1.5 -> 2
      {5, 4096, 1024, 0},    // 0.3125 -> 0
      {64, 64, 64, 128},     // perfect
      {300, 1000, 90, 128},  // 127.98 -> 128
  };
  for (const Case& c : cases) {
    unsigned sum[kNccTableSize * kNccTableSize] = {}, sq[kNccTableSize * kNccTableSize] = {};
    int cov[kNccTableSize][kNccTableSize] = {};
    cov[2][1] = c.cov;
    sq[(2 + 8) * kNccTableSize + 1 + 8] = c.var;
    EXPECT_EQ(calcNCC(1, 2, c.patchTerm, cov, sum, sq, kNccTableSize), c.score) << c.cov << "/" << c.var;
    unsigned s = 1, q = 1;
    calcSums(sum, sq, kNccTableSize, 1, 2, s, q);
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(q, c.var);
  }
}

}  // namespace
}  // namespace zaza
