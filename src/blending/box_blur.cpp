#include "blending/box_blur.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "blending/box_blur_rows.h"
#include "blending/kernel_fit.h"
#include "engine/saturate.h"

namespace zaza {

namespace {

unsigned int rowsOf(const cv::Mat& m) { return m.rows > 0 ? static_cast<unsigned int>(m.rows) : 0u; }

// Stage 1 indexes columns j - h - 1 .. j + h and stage 2 rows r - v - 1 .. r + v of a
// mirrored window; both need the window inside the image.
void requireWindowFits(const cv::Mat& src, cv::Size ksize, const char* who) {
  if (src.rows <= 0) return;  // no row is ever performed
  const bool fits = ksize.width >= 1 && ksize.height >= 1 && 2 * (ksize.width / 2) + 1 <= src.cols &&
                    2 * (ksize.height / 2) + 1 <= src.rows && static_cast<int64_t>(ksize.width) * ksize.height >= 2;
  if (!fits) throw std::invalid_argument(std::string(who) + ": the blur window must fit the image");
}

// The window sums of one row of running column sums I (W entries), mirrored at both
// ends: o[j] = sum of I's columns j - h .. j + h.
void horizontalWindowSums(const uint32_t* I, int W, int h, uint32_t* o) {
  for (int j = 0; j <= h; ++j) o[j] = I[j + h] + I[h - j] - I[0];
  if (W > 2 * h + 1) {
    // o[j] = I[j + h] - I[j - h - 1] for j = h + 1 .. W - 1 - h.
    lynBoxBlurWindowSumsPerRow(I + 2 * h + 1, I, nullptr, nullptr, static_cast<unsigned int>(W - 2 * h - 1), o + h + 1);
  }
  for (int j = W - h; j < W; ++j) o[j] = I[W - 1] + I[W - 2] - I[j - h - 1] - I[2 * W - 3 - j - h];
}

}  // namespace

uint32_t blurRingMask(int height) {
  const int64_t t = static_cast<int64_t>(height) + 32;
  int64_t mask = 15;
  while (mask < t) mask = mask * 2 + 1;
  return static_cast<uint32_t>(mask);
}

BlurScale blurScale(cv::Size ksize) {
  const uint32_t area = static_cast<uint32_t>(ksize.width) * static_cast<uint32_t>(ksize.height);
  const int bits = area == 0 ? 0 : 32 - __builtin_clz(area);
  BlurScale s;
  s.shift = bits < 8 ? 0 : bits - 7;
  const float q = static_cast<float>(1u << s.shift) / static_cast<float>(area);
  s.mult = static_cast<int16_t>(static_cast<uint16_t>(truncToInt32(std::fma(q, 32768.0f, 0.5f))));
  return s;
}

RowOpBlurS1::RowOpBlurS1(cv::Mat& src, cv::Size ksize, cv::Mat& dst)
    : RowOperationBase(rowsOf(src), 1, 0), _src(src), _ksize(ksize) {
  requireWindowFits(src, ksize, "RowOpBlurS1");
  _colSums = cv::Mat::zeros(1, src.cols, CV_32SC1);
  dst.create(src.rows, src.cols, CV_32SC1);
  _dst = dst;
  _ringMask = blurRingMask(ksize.height);
}

void RowOpBlurS1::perform(unsigned int row) {
  const int W = _src.cols;
  uint32_t* I = _colSums.ptr<uint32_t>();
  lynBoxBlurColumnSumsPerRow(_src.ptr<uint8_t>(row), static_cast<unsigned int>(W), I);
  horizontalWindowSums(I, W, _ksize.width / 2, _dst.ptr<uint32_t>(row & _ringMask));
}

RowOpBlurS2::RowOpBlurS2(cv::Mat& src, cv::Size ksize, cv::Mat& dst)
    : RowOperationBase(rowsOf(src), 8, ksize.height / 2),
      _src(src),
      _ksize(ksize),
      _sumRing(8, src.cols > 0 ? src.cols : 1, CV_32SC1),
      _dstRowMask(65535) {
  requireWindowFits(src, ksize, "RowOpBlurS2");
  dst.create(src.rows, src.cols, CV_8UC1);
  _dst = dst;
  const BlurScale scale = blurScale(ksize);
  _shift = scale.shift;
  _mult = scale.mult;
  _ringMask = blurRingMask(ksize.height);
}

void RowOpBlurS2::perform(unsigned int row) {
  const unsigned int W = static_cast<unsigned int>(_src.cols);
  const int R = _src.rows;
  const int r = static_cast<int>(row);
  const int v = _ksize.height / 2;
  auto H = [this](int y) { return _src.ptr<uint32_t>(static_cast<uint32_t>(y) & _ringMask); };

  // The window sum over the mirrored rows r - v .. r + v, as differences of the
  // stage-1 rows (each the sum over rows 0..y).
  uint32_t* D = _sumRing.store<uint32_t>(row);
  if (r <= v) {
    lynBoxBlurWindowSumsPerRow(H(r + v), H(0), H(v - r), nullptr, W, D);
  } else if (r < R - v) {
    lynBoxBlurWindowSumsPerRow(H(r + v), H(r - v - 1), nullptr, nullptr, W, D);
  } else {
    lynBoxBlurWindowSumsPerRow(H(R - 1), H(r - v - 1), H(R - 2), H(2 * R - 3 - r - v), W, D);
  }
  lynBoxBlurScalePerRow(_sumRing.load<uint32_t>(row), W, _shift, _mult, _dst.ptr<uint8_t>(row & _dstRowMask));
}

bool addBoxBlur(OperationPipeline& pipeline, cv::Mat& src, int kernel, cv::Mat& stage1, cv::Mat& dst) {
  const cv::Size ksize = fitBoxKernel(kernel, src.size());
  if (ksize.empty()) return false;
  pipeline.addOperation<RowOpBlurS1>(src, ksize, stage1);
  pipeline.addOperation<RowOpBlurS2>(stage1, ksize, dst);
  return true;
}

}  // namespace zaza
