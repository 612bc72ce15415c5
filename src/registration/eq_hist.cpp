#include "registration/eq_hist.h"

#include <cmath>
#include <cstdint>

namespace zaza {

bool compHistLUT(int* hist, int width, int height, float* pdf, float* cdf, unsigned char* lut) {
  const int64_t area = static_cast<int64_t>(width) * static_cast<int64_t>(height);
  if (width <= 0 || height <= 0 || area > INT32_MAX) return false;
  for (int k = 1; k < 8; ++k) {
    for (int i = 0; i < 256; ++i) hist[i] += hist[k * 256 + i];
  }
  const float a = static_cast<float>(static_cast<int32_t>(area));
  pdf[0] = (static_cast<float>(hist[0]) * 255.0f) / a;
  cdf[0] = pdf[0];
  lut[0] = static_cast<unsigned char>(static_cast<int>(cdf[0]));  // truncated, not rounded
  for (int i = 1; i < 256; ++i) {
    pdf[i] = (static_cast<float>(hist[i]) * 255.0f) / a;
    cdf[i] = cdf[i - 1] + pdf[i];
    const double rounded = std::floor(static_cast<double>(cdf[i]) + 0.5);
    lut[i] = static_cast<unsigned char>(rounded > 255.0 ? 255.0 : rounded);
  }
  return true;
}

RowOpGenHistLUT::RowOpGenHistLUT(const cv::Mat& src, cv::Mat& lut)
    : RowOperationBase(static_cast<unsigned int>(src.rows), 8, 0), _src(src) {
  if (src.empty()) {
    lut.release();
  } else {
    lut.create(1, 256, CV_8UC1);
    _lut = lut;
  }
  _hist = cv::Mat::zeros(8, 256, CV_32SC1);
}

void RowOpGenHistLUT::perform(unsigned int row) {
  int* h = _hist.ptr<int>(static_cast<int>(row & 7));
  const uint8_t* s = _src.ptr<uint8_t>(static_cast<int>(row));
  for (int x = 0; x < _src.cols; ++x) ++h[s[x]];
}

void RowOpGenHistLUT::postprocess() {
  if (_lut.empty()) return;
  compHistLUT(_hist.ptr<int>(), _src.cols, _src.rows, _pdf, _cdf, _lut.ptr<unsigned char>());
}

RowOpEqHist::RowOpEqHist(const cv::Mat& src, const cv::Mat& dst, const cv::Mat& lut)
    : RowOperationBase(static_cast<unsigned int>(src.rows), 8, 0), _src(src), _dst(dst), _lut(lut) {}

void RowOpEqHist::perform(unsigned int row) {
  // A level without pixels has no table; it has nothing to map either.
  if (_lut.total() < 256) return;
  const uint8_t* t = _lut.ptr<uint8_t>();
  const uint8_t* s = _src.ptr<uint8_t>(static_cast<int>(row));
  uint8_t* d = _dst.ptr<uint8_t>(static_cast<int>(row));
  for (int x = 0; x < _src.cols; ++x) d[x] = t[s[x]];
}

}  // namespace zaza
