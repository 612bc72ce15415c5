#include "registration/ncc_match.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "engine/log_tags.h"
#include "orvix_zaza_t4.h"
#include "platform/android_log.h"
#include "registration/ncc_cross_sums.h"

namespace zaza {
namespace {

constexpr int kPatch = 8;
constexpr int kMaxPositions = 12;  // entries of the cross-sum row
constexpr int kTableEntries = kNccTableSize * kNccTableSize;

// True when every element of m equals its first one (a non-empty matrix).
bool isFlat(const cv::Mat& m) {
  if (m.empty()) return false;
  const size_t elem = m.elemSize();
  const uint8_t* first = m.ptr<uint8_t>(0);
  for (int y = 0; y < m.rows; ++y) {
    const uint8_t* row = m.ptr<uint8_t>(y);
    for (int x = 0; x < m.cols; ++x) {
      if (std::memcmp(row + x * elem, first, elem) != 0) return false;
    }
  }
  return true;
}

// Integral images T and Q of the n x n window, pitch n + 1: the exported kernel fills
// four rows at a time over the whole blocks of 8 columns, the recurrence the rest.
void integralImages(const cv::Mat& window, int n, uint32_t* sum, uint32_t* sq) {
  const int pitch = n + 1;
  uint32_t colSum[kNccTableSize - 1] = {};
  uint32_t colSq[kNccTableSize - 1] = {};
  const int64_t stride = static_cast<int64_t>(window.step[0]);
  const int kernelRows = n / 4 * 4;
  const int kernelCols = n / 8 * 8;
  auto recur = [&](int y, int x) {
    const uint32_t p = window.ptr<uint8_t>(y - 1)[x - 1];
    const int at = y * pitch + x;
    sum[at] = sum[at - 1] + sum[at - pitch] - sum[at - pitch - 1] + p;
    sq[at] = sq[at - 1] + sq[at - pitch] - sq[at - pitch - 1] + p * p;
  };
  for (int y = 0; y < kernelRows; y += 4) {
    lynV5w_1(window.ptr<uint8_t>(y), n, stride, &sum[(y + 1) * pitch + 1], &sq[(y + 1) * pitch + 1], pitch, pitch,
             colSum, colSq);
    for (int r = y + 1; r <= y + 4; ++r) {
      for (int x = kernelCols + 1; x <= n; ++x) recur(r, x);
    }
  }
  for (int y = kernelRows + 1; y <= n; ++y) {
    for (int x = 1; x <= n; ++x) recur(y, x);
  }
}

struct Best {
  float covSquared = 1.0f;
  float variance = 1.0f;
  bool found = false;
  int centreX = 0, centreY = 0;  // centre of the best 8x8 block
};

// The fast path: an 8x8 continuous-or-not patch in an n x n window, n in 8 .. 18, even.
bool matchSquare8x8(const cv::Mat& window, const cv::Mat& patch, double threshold, cv::Point_<float>& match) {
  const int n = window.rows;
  if (patch.empty() || window.empty()) return false;  // empty() includes a null data pointer
  if (window.step[0] % 65536 <= static_cast<size_t>(n)) return false;
  if (static_cast<uint16_t>(n - 7) > kNccTableSize) return false;

  uint32_t sum[kTableEntries] = {};
  uint32_t sq[kTableEntries] = {};
  int cov[kNccTableSize][kNccTableSize] = {};
  int cross[kMaxPositions] = {};
  const int pitch = n + 1;
  const int r = (n - kPatch) / 2;
  integralImages(window, n, sum, sq);

  uint8_t p[kPatch][kPatch];
  int sp = 0, sp2 = 0;
  for (int i = 0; i < kPatch; ++i) {
    std::memcpy(p[i], patch.ptr<uint8_t>(i), kPatch);
    for (int j = 0; j < kPatch; ++j) sp += p[i][j], sp2 += p[i][j] * p[i][j];
  }
  const int patchTerm = sp2 - sp * sp / 64;

  // Positions beyond the tables are skipped with a log line; the entry conditions keep
  // every position inside them.
  auto outsideTables = [](int u, int v) {
    if (v < kNccTableSize && u < kMaxPositions) return false;
    __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\n %s: KW exit ", "lynNCCPatchOnSquare8x8u8");
    return true;
  };
  Best best;
  for (int v = 0; v <= 2 * r; ++v) {
    if (v < kNccTableSize) {
      nccCrossSums(&p[0][0], window.ptr<uint8_t>(v), static_cast<ptrdiff_t>(window.step[0]),
                   std::min(2 * r + 1, kMaxPositions), cross);
    }
    for (int u = 0; u <= 2 * r; ++u) {
      if (outsideTables(u, v)) continue;
      unsigned s = 0, q = 0;
      calcSums(sum, sq, pitch, u, v, s, q);
      const int k = cross[u] - static_cast<int>(static_cast<unsigned>(sp) * s / 64);
      if (k <= 0) {
        cov[v][u] = 0;
        continue;
      }
      cov[v][u] = k;
      const float var = static_cast<float>(q - s * s / 64);
      const float k2 = static_cast<float>(k) * static_cast<float>(k);
      if (!best.found || best.variance * k2 > best.covSquared * var) {
        best.covSquared = k2;
        best.variance = var;
        best.centreX = u + 4;
        best.centreY = v + 4;
        best.found = true;
      }
    }
  }
  if (best.covSquared == 1.0f) return false;

  const int bu = best.centreX - 4, bv = best.centreY - 4;
  const int dx = bu - r, dy = bv - r;
  const int16_t score = static_cast<int16_t>(calcNCC(bu, bv, patchTerm, cov, sum, sq, pitch));
  // Vertex of the parabola through the scores at -1, 0 and +1.
  auto vertex = [score](int before, int after) {
    const int16_t d = static_cast<int16_t>(4 * score - 2 * (before + after));
    return d != 0 ? static_cast<float>(static_cast<int16_t>(after - before)) / static_cast<float>(d) : 0.0f;
  };
  float sx = 0.0f, sy = 0.0f;
  if (-r < dx && dx < r - 1 && cov[bv][bu - 1] >= 1 && cov[bv][bu + 1] >= 1) {
    sx = vertex(calcNCC(bu - 1, bv, patchTerm, cov, sum, sq, pitch),
                calcNCC(bu + 1, bv, patchTerm, cov, sum, sq, pitch));
  }
  if (-r < dy && dy < r - 1 && cov[bv - 1][bu] >= 1 && cov[bv + 1][bu] >= 1) {
    sy = vertex(calcNCC(bu, bv - 1, patchTerm, cov, sum, sq, pitch),
                calcNCC(bu, bv + 1, patchTerm, cov, sum, sq, pitch));
  }
  if (score < 0 || score > 128 || threshold * 128.0 > score) return false;
  match.x = static_cast<float>(best.centreX) - 4.0f + sx;
  match.y = static_cast<float>(best.centreY) - 4.0f + sy;
  return true;
}

// Every other size: OpenCV's normalised correlation coefficient, whole pixels. OpenCV
// scores a flat template 1.0 everywhere, so a flat patch is rejected first, as on the
// fast path (where it has no positive covariance anywhere).
bool matchGeneral(const cv::Mat& window, const cv::Mat& patch, double threshold, cv::Point_<float>& match) {
  if (isFlat(patch)) return false;
  cv::Mat result;
  cv::matchTemplate(window, patch, result, cv::TM_CCOEFF_NORMED);
  double maxValue = 0.0;
  cv::Point maxAt;
  cv::minMaxLoc(result, nullptr, &maxValue, nullptr, &maxAt);
  if (!(maxValue >= threshold)) return false;
  match = cv::Point_<float>(static_cast<float>(maxAt.x), static_cast<float>(maxAt.y));
  return true;
}

}  // namespace

int calcNCC(int x, int y, int patchTerm, int (*covTable)[kNccTableSize], unsigned int* sumTable, unsigned int* sqTable,
            int stride) {
  unsigned s = 0, q = 0;
  calcSums(sumTable, sqTable, stride, x, y, s, q);
  const unsigned var = q - s * s / 64;
  const float v = (static_cast<float>(covTable[y][x]) * 128.0f) /
                  std::sqrt(static_cast<float>(patchTerm) * static_cast<float>(var));
  return static_cast<int>(v > 0.0f ? v + 0.5f : v - 0.5f);
}

bool matchNCC(const cv::Mat& window, const cv::Mat& patch, double threshold, cv::Point_<float>& match) {
  const int n = window.rows;
  const int margin = n - kPatch;
  const bool fast =
      patch.rows == kPatch && patch.cols == kPatch && window.rows == window.cols && margin <= 11 && margin % 2 == 0;
  return fast ? matchSquare8x8(window, patch, threshold, match) : matchGeneral(window, patch, threshold, match);
}

}  // namespace zaza
