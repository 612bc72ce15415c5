/*
 * Decides whether each half of the filter can run, before its chain is started. The tests run in
 * order and the first failure is returned as a string literal, which the caller logs and need not
 * free.
 */
#include "denoise/filter_inputs.h"

#include "denoise/chroma_layout.h"
#include "denoise/filter_chain.h"

namespace zaza {

const char* lumaInputFault(const cv::Mat& guide, const cv::Mat& srcY, const cv::Mat& mask) {
  if (srcY.type() != CV_8UC1) return "srcY is not CV_8UC1";
  if (!holdsPixels(srcY) || srcY.dims != 2) return "srcY is empty";
  if (srcY.rows % 2 != 0 || srcY.cols % 2 != 0) return "srcY has an odd size";
  const int overlap = srcY.rows % 4 == 0 ? 6 : 7;
  // A height of 12 is a multiple of 4, so the overlap is 6 and the width must reach 24; a height
  // of 14 gives overlap 7 and width 28.
  if (srcY.cols < 4 * overlap || srcY.rows < 2 * overlap) return "srcY is too small";
  if (guide.type() != CV_8UC1) return "guide is not CV_8UC1";
  if (guide.dims != 2 || guide.size() != srcY.size()) return "guide size differs from srcY";
  if (holdsPixels(mask) && mask.type() != CV_8UC1) return "mask is not CV_8UC1";
  return nullptr;
}

const char* chromaInputFault(const cv::Mat& guide, const cv::Mat& srcVU, const cv::Mat& mask) {
  if (srcVU.type() != CV_8UC2) return "srcVU is not CV_8UC2";
  // Twelve is the smallest size whose tile, 6 + 6, still fits in the plane.
  if (srcVU.dims != 2 || srcVU.rows < 12 || srcVU.cols < 12) return "srcVU is too small";
  if (guide.type() != CV_8UC1 || guide.dims != 2) return "guide is not CV_8UC1";
  const cv::Size tile = chromaTileSize(srcVU.size());
  // Keeps the guide's tile offsets from going negative. A 100 x 100 plane has 56 x 56 tiles, so
  // the guide needs at least 112 samples each way.
  if (guide.rows / 2 < tile.height || guide.cols / 2 < tile.width) {
    return "guide is smaller than twice the tiles";
  }
  if (holdsPixels(mask) && mask.type() != CV_8UC1) return "mask is not CV_8UC1";
  return nullptr;
}

}  // namespace zaza
