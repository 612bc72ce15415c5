/*
 * Moves points to nearby corners of an 8-bit image in three passes over stack arrays: gradient
 * products on a 9 x 9 grid, a vertical binomial sum that leaves 5 x 9, and a horizontal one that
 * leaves 5 x 5 responses. The list version keeps just the successes, so its output indices need
 * not match those of its input.
 */
#include "registration/local_harris.h"

#include <cstdint>

#include "engine/saturate.h"

namespace zaza {
namespace {

constexpr int kBinomial[5] = {1, 4, 6, 4, 1};

}  // namespace

bool localHarrisMax(const cv::Mat& I, cv::Point2f p, cv::Point2f& refined) {
  // Negative and NaN coordinates give 0, values beyond the 32-bit range saturate: such
  // points are refused by the window test.
  const uint32_t xi = truncToUint32(p.x);
  const uint32_t yi = truncToUint32(p.y);
  const uint64_t w = static_cast<uint64_t>(I.cols);
  const uint64_t h = static_cast<uint64_t>(I.rows);
  // Pixels up to 5 away are read, so an image 11 wide admits only xi = 5. The sums are 64-bit
  // because a saturated coordinate plus 6 would wrap in 32.
  if (xi < 5 || yi < 5 || uint64_t{xi} + 6 > w || uint64_t{yi} + 6 > h) return false;

  // Gradient products on the 9 x 9 grid around (xi, yi).
  int16_t gxx[9][9], gyy[9][9], gxy[9][9];
  for (int v = 0; v < 9; ++v) {
    const int row = static_cast<int>(yi) - 4 + v;
    const uint8_t* up = I.ptr<uint8_t>(row - 1);
    const uint8_t* mid = I.ptr<uint8_t>(row);
    const uint8_t* down = I.ptr<uint8_t>(row + 1);
    for (int u = 0; u < 9; ++u) {
      const int col = static_cast<int>(xi) - 4 + u;
      // Halved differences lie in -128 .. 127, so a product is at most 16384 and fits 16 bits.
      const int gx = (mid[col - 1] - mid[col + 1]) >> 1;
      const int gy = (up[col] - down[col]) >> 1;
      gxx[v][u] = static_cast<int16_t>(gx * gx);
      gyy[v][u] = static_cast<int16_t>(gy * gy);
      gxy[v][u] = static_cast<int16_t>(gx * gy);
    }
  }

  // Vertical pass into 16 bits, 5 rows of 9 columns.
  int16_t vxx[5][9], vyy[5][9], vxy[5][9];
  for (int m = 0; m < 5; ++m) {
    for (int u = 0; u < 9; ++u) {
      int sxx = 0, syy = 0, sxy = 0;
      for (int k = 0; k < 5; ++k) {
        sxx += kBinomial[k] * gxx[m + k][u];
        syy += kBinomial[k] * gyy[m + k][u];
        sxy += kBinomial[k] * gxy[m + k][u];
      }
      // Keeps the low 16 bits, read as signed: a uniform gradient of 45 gives 16 * 2025 = 32400,
      // but 46 gives 33856, stored as -31680.
      vxx[m][u] = static_cast<int16_t>(static_cast<uint16_t>(sxx));
      vyy[m][u] = static_cast<int16_t>(static_cast<uint16_t>(syy));
      vxy[m][u] = static_cast<int16_t>(static_cast<uint16_t>(sxy));
    }
  }

  // Horizontal pass in 32 bits and the response; the first maximum in row-major order.
  bool any = false;
  int32_t best = 0;
  int bestM = 0, bestN = 0;
  for (int m = 0; m < 5; ++m) {
    for (int n = 0; n < 5; ++n) {
      int32_t sxx = 0, syy = 0, sxy = 0;
      for (int k = 0; k < 5; ++k) {
        sxx += kBinomial[k] * vxx[m][n + k];
        syy += kBinomial[k] * vyy[m][n + k];
        sxy += kBinomial[k] * vxy[m][n + k];
      }
      const int32_t a = sxx >> 8;
      const int32_t b = syy >> 8;
      const int32_t s = sxy >> 8;
      const int32_t r = a * b - s * s - (((a + b) * (a + b)) >> 4);
      // The flag lets a negative first response replace the initial 0; the sign test after the
      // loops depends on it.
      if (!any || r > best) {
        any = true;
        best = r;
        bestM = m;
        bestN = n;
      }
    }
  }
  // A flat area passes with response 0 at the first candidate, so (20, 30) becomes (19, 29).
  if (best < 0) return false;
  refined = cv::Point2f(static_cast<float>(static_cast<int>(xi) - 1 + bestN),
                        static_cast<float>(static_cast<int>(yi) - 1 + bestM));
  return true;
}

std::vector<cv::Point2f> lynLocalHarrisMaxu8(const cv::Mat& I, const std::vector<cv::Point2f>& points) {
  std::vector<cv::Point2f> out;
  out.reserve(points.size());
  cv::Point2f q;
  for (const cv::Point2f& p : points) {
    if (localHarrisMax(I, p, q)) out.push_back(q);
  }
  return out;
}

}  // namespace zaza
