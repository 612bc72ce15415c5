#include "registration/ncc_trackers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "registration/ncc_match.h"

namespace zaza {
namespace {

// Scratch of one tracking call on the call's own stack; only search or patch sizes
// beyond what registration uses fall back to the heap.
template <typename T, size_t kCapacity>
class Scratch {
 public:
  explicit Scratch(size_t n) {
    if (n > kCapacity) {
      _heap.assign(n, T());
      _data = _heap.data();
    } else {
      std::fill(_local, _local + n, T());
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

// Rounding half away from zero, as std::round, without the library call: v - trunc(v)
// is exact.
template <typename T>
inline T roundHalfAway(T v) {
  const T t = std::trunc(v);
  return std::fabs(v - t) >= T(0.5) ? t + std::copysign(T(1), v) : t;
}

}  // namespace

float sampleForWarpedTracking(const cv::Mat& B, double x, double y) {
  const int fx = static_cast<int>(std::floor(x)), fy = static_cast<int>(std::floor(y));
  const int x0 = clampIndex(fx, B.cols - 1), x1 = clampIndex(fx + 1, B.cols - 1);
  const int y0 = clampIndex(fy, B.rows - 1), y1 = clampIndex(fy + 1, B.rows - 1);
  const uint8_t* r0 = B.data + static_cast<size_t>(y0) * B.step[0];
  const uint8_t* r1 = B.data + static_cast<size_t>(y1) * B.step[0];
  const int b00 = r0[x0], b01 = r0[x1], b10 = r1[x0], b11 = r1[x1];
  const int activity = std::abs(b11 - b01) + std::abs(b00 - b01) + std::abs(b00 - b10) + std::abs(b11 - b10);
  if (activity >= 51) {
    const size_t ny = static_cast<size_t>(roundHalfAway(y)), nx = static_cast<size_t>(roundHalfAway(x));
    return B.data[ny * B.step[0] + nx];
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
  Scratch<uint8_t, 18 * 32> windowBuf(stride * static_cast<size_t>(ht));
  Scratch<float, 18 * 18> mapX(static_cast<size_t>(wd) * ht), mapY(static_cast<size_t>(wd) * ht);

  const int hw = searchSize.width / 2, hh = searchSize.height / 2;
  const float cx = roundHalfAway(pA.x), cy = roundHalfAway(pA.y);
  const double lastX = static_cast<double>(B.cols - 1), lastY = static_cast<double>(B.rows - 1);
  for (int dx = -hw; dx < hw; ++dx) {
    for (int dy = -hh; dy < hh; ++dy) {
      const double X = static_cast<double>(cx + static_cast<float>(dx));
      const double Y = static_cast<double>(cy + static_cast<float>(dy));
      const double w = H[6] * X + H[7] * Y + H[8];
      const double xp = (H[0] * X + H[1] * Y + H[2]) / w;
      const double yp = (H[3] * X + H[4] * Y + H[5]) / w;
      if (!std::isfinite(xp) || !std::isfinite(yp)) return false;
      const double x = std::max(std::min(xp, lastX), 0.0);
      const double y = std::max(std::min(yp, lastY), 0.0);
      const int u = std::min(hw + dx, wd - 1);
      const int v = std::min(hh + dy, ht - 1);
      mapX.data()[v * wd + u] = static_cast<float>(roundHalfAway(x));
      mapY.data()[v * wd + u] = static_cast<float>(roundHalfAway(y));
      windowBuf.data()[static_cast<size_t>(v) * stride + u] =
          static_cast<uint8_t>(roundHalfAway(sampleForWarpedTracking(B, x, y)));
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
