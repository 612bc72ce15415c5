/*
 * Splits an NV21 perspective warp into independent row tasks: the constructor prepares both
 * homographies once, and each perform() call then reads them and writes just its own two luma rows
 * and one chroma row.
 */
#include "engine/warp.h"

#include "engine/warp_rows.h"

namespace zaza {
namespace {

// The kernels read the coefficients through one float pointer, so a matrix with gaps between rows
// is converted; otherwise the result shares the caller's data.
cv::Mat singlePrecision(const cv::Mat& h) {
  if (h.type() == CV_32FC1 && h.isContinuous()) return h;
  cv::Mat f;
  h.convertTo(f, CV_32F);
  return f;
}

// Rounds up so that an odd last luma row gets a task: 5 rows give 3.
unsigned int rowCount(const cv::Mat& dstY) { return (static_cast<unsigned int>(dstY.rows) + 1) / 2; }

}  // namespace

cv::Mat chromaHomography(const cv::Mat& lumaHomography) {
  cv::Mat h;
  lumaHomography.convertTo(h, CV_32F);  // always a copy of its own
  float* p = h.ptr<float>();
  // Luma is twice chroma on both sides: (h0*2x + h1*2y + h2) / (2*(h6*2x + h7*2y + h8)) keeps h0,
  // h1 and h8 as they are.
  p[2] *= 0.5f;
  p[5] *= 0.5f;
  p[6] *= 2.0f;
  p[7] *= 2.0f;
  return h;
}

// _homographyVU is computed from _homographyY, which must therefore stay declared before it.
RowOpWarp::RowOpWarp(const cv::Mat& srcY, const cv::Mat& srcVU, const cv::Mat& homography, const cv::Mat& dstY,
                     const cv::Mat& dstVU)
    : RowOperationBase(rowCount(dstY), 32, 0),
      _srcY(srcY),
      _srcVU(srcVU),
      _homographyY(singlePrecision(homography)),
      _homographyVU(chromaHomography(_homographyY)),
      _dstY(dstY),
      _dstVU(dstVU) {}

void RowOpWarp::perform(unsigned int row) {
  const float* h = _homographyY.ptr<float>();
  const unsigned int width = static_cast<unsigned int>(_dstY.cols);
  const unsigned int height = static_cast<unsigned int>(_dstY.rows);
  // With 5 luma rows, task 2 warps y = 4 and stops.
  for (unsigned int y = 2 * row; width > 0 && y < 2 * row + 2 && y < height; ++y) {
    lyn1ChannelWarpPerspectiveBLu8LimYawPerRow(_srcY.data, static_cast<unsigned int>(_srcY.cols),
                                               static_cast<unsigned int>(_srcY.rows),
                                               static_cast<unsigned int>(_srcY.step), h, width, y, _dstY.ptr(y));
  }
  // With an odd luma height the last task has no chroma row.
  if (_srcVU.empty() || row >= static_cast<unsigned int>(_dstVU.rows) || _dstVU.cols == 0) {
    return;
  }
  lyn2ChannelWarpPerspectiveNNu8PerRow(_srcVU.data, static_cast<unsigned int>(_srcVU.cols),
                                       static_cast<unsigned int>(_srcVU.rows), static_cast<unsigned int>(_srcVU.step),
                                       _homographyVU.ptr<float>(), static_cast<unsigned int>(_dstVU.cols), row,
                                       _dstVU.ptr(row));
}

}  // namespace zaza
