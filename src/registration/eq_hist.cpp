/*
 * Builds a level's equalisation table from its pixel counts and maps rows through it. Counting and
 * table making are separate steps: makeTable may run only after the last row is counted, and
 * RowOpEqHist may read the table only after that.
 */
#include "registration/eq_hist.h"

#include <cmath>
#include <cstdint>

namespace zaza {

bool compHistLUT(int* hist, int width, int height, float* pdf, float* cdf, unsigned char* lut) {
  if (width <= 0 || height <= 0) return false;
  // The merge is done in place, so a second call on the same counts would add the partial
  // histograms again.
  for (int k = 1; k < 8; ++k) {
    for (int i = 0; i < 256; ++i) hist[i] += hist[k * 256 + i];
  }
  const float a = static_cast<float>(width * height);
  pdf[0] = (static_cast<float>(hist[0]) * 255.0f) / a;
  cdf[0] = pdf[0];
  lut[0] = static_cast<unsigned char>(static_cast<int>(cdf[0]));  // truncated, not rounded
  for (int i = 1; i < 256; ++i) {
    // With 100 pixels, 40 of value 0 and 10 of value 1, cdf goes from 102 to 127.5 and lut[1]
    // becomes 128.
    pdf[i] = (static_cast<float>(hist[i]) * 255.0f) / a;
    cdf[i] = cdf[i - 1] + pdf[i];
    // Round half up. The counts add up to the area, so cdf stays within float rounding
    // of 255 and the sum below never reaches 256.
    lut[i] = static_cast<unsigned char>(std::floor(static_cast<double>(cdf[i]) + 0.5));
  }
  return true;
}

void LevelHistogram::init(cv::Mat& lut, int rows, int cols) {
  if (rows <= 0 || cols <= 0) {
    lut.release();
  } else {
    lut.create(1, 256, CV_8UC1);
    // Shares the caller's buffer, so makeTable's writes reach the caller. The assignment has to
    // follow create, which may allocate a new buffer.
    _lut = lut;
  }
  _hist = cv::Mat::zeros(8, 256, CV_32SC1);
}

void LevelHistogram::countRow(unsigned int row, const uint8_t* pixels, int cols) {
  int* h = _hist.ptr<int>(static_cast<int>(row & 7));
  for (int x = 0; x < cols; ++x) ++h[pixels[x]];
}

void LevelHistogram::makeTable(int width, int height) {
  if (_lut.empty()) return;
  compHistLUT(_hist.ptr<int>(), width, height, _pdf, _cdf, _lut.ptr<unsigned char>());
}

RowOpGenHistLUT::RowOpGenHistLUT(const cv::Mat& src, cv::Mat& lut)
    : RowOperationBase(static_cast<unsigned int>(src.rows), 8, 0), _src(src) {
  _table.init(lut, src.rows, src.cols);
}

void RowOpGenHistLUT::perform(unsigned int row) {
  if (_src.cols <= 0) return;  // rows without pixels: nothing to count
  _table.countRow(row, _src.ptr<uint8_t>(static_cast<int>(row)), _src.cols);
}

void RowOpGenHistLUT::postprocess() { _table.makeTable(_src.cols, _src.rows); }

RowOpEqHist::RowOpEqHist(const cv::Mat& src, const cv::Mat& dst, const cv::Mat& lut)
    : RowOperationBase(static_cast<unsigned int>(src.rows), 8, 0), _src(src), _dst(dst), _lut(lut) {}

void RowOpEqHist::perform(unsigned int row) {
  if (_src.cols <= 0) return;  // a level without pixels has no table to read
  // The table is one row of 256 entries, so every byte value is a valid index.
  const uint8_t* t = _lut.ptr<uint8_t>();
  const uint8_t* s = _src.ptr<uint8_t>(static_cast<int>(row));
  uint8_t* d = _dst.ptr<uint8_t>(static_cast<int>(row));
  for (int x = 0; x < _src.cols; ++x) d[x] = t[s[x]];
}

}  // namespace zaza
