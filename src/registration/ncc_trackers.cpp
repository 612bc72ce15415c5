#include "registration/ncc_trackers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "registration/ncc_match.h"
#include "registration/warped_window.h"

namespace zaza {
namespace {

// Scratch of one tracking call on the call's own stack; only search or patch sizes
// beyond what registration uses fall back to the heap.
template <typename T, size_t kCapacity>
class Scratch {
 public:
  // Zeroed unless the caller writes every entry before reading it.
  explicit Scratch(size_t n, bool zeroed = true) {
    if (n > kCapacity) {
      _heap.assign(n, T());
      _data = _heap.data();
    } else {
      if (zeroed) std::fill(_local, _local + n, T());
      _data = _local;
    }
  }
  T* data() { return _data; }

 private:
  T _local[kCapacity];
  std::vector<T> _heap;
  T* _data;
};

// The patch of A around pA, as a rectangle: false unless it lies wholly inside A.
bool patchRect(const cv::Mat& A, const cv::Point_<float>& pA, const cv::Size_<int>& patchSize, cv::Rect& rect) {
  const int left = static_cast<int>(std::nearbyint(pA.x - static_cast<float>(patchSize.width / 2)));
  const int top = static_cast<int>(std::nearbyint(pA.y - static_cast<float>(patchSize.height / 2)));
  rect = cv::Rect(left, top, patchSize.width, patchSize.height);
  return (rect & cv::Rect(0, 0, A.cols, A.rows)) == rect;
}

// The search window of B around pB, clipped to B: false when the prediction is not
// finite or far outside B (checked before any conversion to integers), or when the
// clipped window is narrower or lower than the patch. A prediction more than a window
// beyond B's edge could not give a window, so rejecting it early changes no result.
bool searchRect(const cv::Mat& B, const cv::Point_<float>& pB, const cv::Size_<int>& searchSize,
                const cv::Size_<int>& patchSize, cv::Rect& rect) {
  const float sw = static_cast<float>(searchSize.width), sh = static_cast<float>(searchSize.height);
  if (!(pB.x >= -sw && pB.x <= static_cast<float>(B.cols) + sw && pB.y >= -sh &&
        pB.y <= static_cast<float>(B.rows) + sh)) {
    return false;
  }
  const int left = static_cast<int>(std::nearbyint(pB.x - static_cast<float>(searchSize.width / 2)));
  const int top = static_cast<int>(std::nearbyint(pB.y - static_cast<float>(searchSize.height / 2)));
  rect = cv::Rect(left, top, searchSize.width, searchSize.height) & cv::Rect(0, 0, B.cols, B.rows);
  return rect.width >= patchSize.width && rect.height >= patchSize.height;
}

inline int clampIndex(int i, int last) { return std::min(std::max(i, 0), last); }

using warped_window_detail::Plane;
using warped_window_detail::roundHalfAway;

Plane planeOf(const cv::Mat& B) { return {B.data, B.step[0], B.cols, B.rows}; }

}  // namespace

namespace warped_window_detail {

float sampleAt(const Plane& B, double x, double y) {
  const int fx = static_cast<int>(std::floor(x)), fy = static_cast<int>(std::floor(y));
  const int x0 = clampIndex(fx, B.cols - 1), x1 = clampIndex(fx + 1, B.cols - 1);
  const int y0 = clampIndex(fy, B.rows - 1), y1 = clampIndex(fy + 1, B.rows - 1);
  const uint8_t* r0 = B.data + static_cast<size_t>(y0) * B.step;
  const uint8_t* r1 = B.data + static_cast<size_t>(y1) * B.step;
  const int b00 = r0[x0], b01 = r0[x1], b10 = r1[x0], b11 = r1[x1];
  const int activity = std::abs(b11 - b01) + std::abs(b00 - b01) + std::abs(b00 - b10) + std::abs(b11 - b10);
  if (activity >= 51) {
    const size_t ny = static_cast<size_t>(roundHalfAway(y)), nx = static_cast<size_t>(roundHalfAway(x));
    return B.data[ny * B.step + nx];
  }
  const double ax = static_cast<double>(x1) - x, bx = x - static_cast<double>(x0);
  const double ay = static_cast<double>(y1) - y, by = y - static_cast<double>(y0);
  auto add = [](float value, double weight, int pixel) {
    return static_cast<float>(std::fma(weight, static_cast<double>(pixel), static_cast<double>(value)));
  };
  float value = 0.0f;
  if (x0 == x1 && y0 == y1) return static_cast<float>(b00);
  if (x0 == x1) {  // last column of B
    value = add(value, ay, b00);
    return add(value, by, b10);
  }
  if (y0 == y1) {  // last row of B
    value = add(value, ax, b00);
    return add(value, bx, b01);
  }
  value = add(value, ax * ay, b00);
  value = add(value, bx * ay, b01);
  value = add(value, ax * by, b10);
  return add(value, bx * by, b11);
}

bool sampleWindowReference(const Plane& B, const double* H, const double* X, const double* Y, int n, uint8_t* value,
                           float* mapX, float* mapY) {
  const double lastX = static_cast<double>(B.cols - 1), lastY = static_cast<double>(B.rows - 1);
  for (int i = 0; i < n; ++i) {
    const double w = H[6] * X[i] + H[7] * Y[i] + H[8];
    const double xp = (H[0] * X[i] + H[1] * Y[i] + H[2]) / w;
    const double yp = (H[3] * X[i] + H[4] * Y[i] + H[5]) / w;
    if (!std::isfinite(xp) || !std::isfinite(yp)) return false;
    const double x = std::max(std::min(xp, lastX), 0.0);
    const double y = std::max(std::min(yp, lastY), 0.0);
    mapX[i] = static_cast<float>(roundHalfAway(x));
    mapY[i] = static_cast<float>(roundHalfAway(y));
    value[i] = static_cast<uint8_t>(roundHalfAway(sampleAt(B, x, y)));
  }
  return true;
}

}  // namespace warped_window_detail

float sampleForWarpedTracking(const cv::Mat& B, double x, double y) {
  return warped_window_detail::sampleAt(planeOf(B), x, y);
}

bool trackNCCPerGrid(const cv::Mat& A, const cv::Mat& B, const cv::Point_<float>& pA, const cv::Point_<float>& pB,
                     cv::Point_<float>& outA, cv::Point_<float>& outB, const cv::Size_<int>& patchSize,
                     const cv::Size_<int>& searchSize, double threshold) {
  cv::Rect pr, sr;
  if (!patchRect(A, pA, patchSize, pr)) return false;
  if (!searchRect(B, pB, searchSize, patchSize, sr)) return false;

  Scratch<uint8_t, 1024> patchBuf(pr.area());
  cv::Mat patch(pr.height, pr.width, CV_8UC1, patchBuf.data());  // continuous, as the matcher wants
  A(pr).copyTo(patch);

  cv::Point_<float> m;
  if (!matchNCC(B(sr), patch, threshold, m)) return false;
  outA = cv::Point_<float>(static_cast<float>(pr.x + patchSize.width / 2),
                           static_cast<float>(pr.y + patchSize.height / 2));
  outB = cv::Point_<float>((m.x + static_cast<float>(patchSize.width / 2)) + static_cast<float>(sr.x),
                           (m.y + static_cast<float>(patchSize.height / 2)) + static_cast<float>(sr.y));
  return true;
}

bool trackNCCPerGridWarped(const cv::Mat& A, const cv::Mat& B, const cv::Point_<float>& pA, const cv::Point_<float>& pB,
                           cv::Point_<float>& outA, cv::Point_<float>& outB, const cv::Size_<int>& patchSize,
                           const cv::Size_<int>& searchSize, double threshold, const double* H) {
  cv::Rect pr, sr;
  if (!patchRect(A, pA, patchSize, pr)) return false;
  if (!searchRect(B, pB, searchSize, patchSize, sr)) return false;

  Scratch<uint8_t, 1024> patchBuf(pr.area());
  cv::Mat patch(pr.height, pr.width, CV_8UC1, patchBuf.data());
  A(pr).copyTo(patch);

  // The resampled window, in a buffer of its own size whose row stride exceeds its
  // width (the matcher's fast path needs that), and the whole-pixel B position of each
  // of its pixels.
  const int wd = sr.width, ht = sr.height;
  const size_t stride = (static_cast<size_t>(wd) + 16) & ~static_cast<size_t>(15);
  const int hw = searchSize.width / 2, hh = searchSize.height / 2;
  // A window that B does not clip gets every pixel once, in any order; a clipped one
  // gets its pixels in the order of the writes below, later samples overwriting earlier
  // ones in its last column or row, and keeps 0 where none falls.
  const bool whole = wd == 2 * hw && ht == 2 * hh;
  Scratch<uint8_t, 18 * 32> windowBuf(stride * static_cast<size_t>(ht), !whole);
  Scratch<float, 18 * 18> mapX(static_cast<size_t>(wd) * ht, !whole), mapY(static_cast<size_t>(wd) * ht, !whole);

  const int n = 4 * hw * hh;
  Scratch<double, 18 * 18> X(n, false), Y(n, false);
  Scratch<uint8_t, 18 * 18> values(n, false);
  Scratch<float, 18 * 18> sampleX(whole ? 0 : n, false), sampleY(whole ? 0 : n, false);
  // The window's columns and rows in A, then every position, row by row or column by
  // column.
  const float cx = roundHalfAway(pA.x), cy = roundHalfAway(pA.y);
  Scratch<double, 18> columns(2 * hw, false), rows(2 * hh, false);
  for (int dx = -hw; dx < hw; ++dx) columns.data()[hw + dx] = static_cast<double>(cx + static_cast<float>(dx));
  for (int dy = -hh; dy < hh; ++dy) rows.data()[hh + dy] = static_cast<double>(cy + static_cast<float>(dy));
  if (whole) {
    for (int v = 0; v < 2 * hh; ++v) {
      std::copy(columns.data(), columns.data() + 2 * hw, X.data() + v * 2 * hw);
      std::fill(Y.data() + v * 2 * hw, Y.data() + (v + 1) * 2 * hw, rows.data()[v]);
    }
  } else {
    for (int u = 0; u < 2 * hw; ++u) {
      std::fill(X.data() + u * 2 * hh, X.data() + (u + 1) * 2 * hh, columns.data()[u]);
      std::copy(rows.data(), rows.data() + 2 * hh, Y.data() + u * 2 * hh);
    }
  }
  float* const positionX = whole ? mapX.data() : sampleX.data();
  float* const positionY = whole ? mapY.data() : sampleY.data();
#if defined(ZAZA_WARPED_WINDOW_AVX2)
  const bool finite =
      warped_window_detail::sampleWindowAvx2(planeOf(B), H, X.data(), Y.data(), n, values.data(), positionX, positionY);
#else
  const bool finite = warped_window_detail::sampleWindowReference(planeOf(B), H, X.data(), Y.data(), n, values.data(),
                                                                  positionX, positionY);
#endif
  if (!finite) return false;
  if (whole) {
    for (int v = 0; v < ht; ++v) {  // each row with its padding, which the matcher may read
      uint8_t* row = windowBuf.data() + v * stride;
      std::copy(values.data() + v * wd, values.data() + (v + 1) * wd, row);
      std::fill(row + wd, row + stride, uint8_t{0});
    }
  } else {
    for (int dx = -hw, i = 0; dx < hw; ++dx) {
      for (int dy = -hh; dy < hh; ++dy, ++i) {
        const int u = std::min(hw + dx, wd - 1);
        const int v = std::min(hh + dy, ht - 1);
        mapX.data()[v * wd + u] = sampleX.data()[i];
        mapY.data()[v * wd + u] = sampleY.data()[i];
        windowBuf.data()[static_cast<size_t>(v) * stride + u] = values.data()[i];
      }
    }
  }

  cv::Point_<float> m;
  const cv::Mat window(ht, wd, CV_8UC1, windowBuf.data(), stride);
  if (!matchNCC(window, patch, threshold, m)) return false;
  const int u = static_cast<int>(roundHalfAway(m.x + static_cast<float>(patchSize.width / 2)));
  const int v = static_cast<int>(roundHalfAway(m.y + static_cast<float>(patchSize.height / 2)));
  if (u < 0 || u >= wd || v < 0 || v >= ht) return false;  // a match lies inside the window
  outA = cv::Point_<float>(static_cast<float>(pr.x + patchSize.width / 2),
                           static_cast<float>(pr.y + patchSize.height / 2));
  outB = cv::Point_<float>(mapX.data()[v * wd + u], mapY.data()[v * wd + u]);
  return true;
}

}  // namespace zaza
