/*
 * Constructors do the work that all rows share: they check the inputs, build the tables and create
 * the output. They keep Mat headers that share pixels with the caller's images, so what
 * perform(row) writes through a row kernel appears in the caller's dst. The inputs' pixels must
 * therefore stay unchanged until the last row has run.
 */
#include "blending/mask_lut_ops.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "blending/mask_rows.h"
#include "denoise/layout_rows.h"
#include "engine/pixel_overlap.h"
#include "engine/segment_lut.h"

namespace zaza {

namespace {

unsigned int rowsOf(const cv::Mat& m) { return m.rows > 0 ? static_cast<unsigned int>(m.rows) : 0u; }

// The curves are indexed by a byte: a shorter one would be read past its end.
void requireFullCurve(const std::vector<unsigned char>& lut, const char* who) {
  if (lut.size() < 256) throw std::invalid_argument(std::string(who) + ": the curve needs 256 entries");
}

}  // namespace

RowOpLUT::RowOpLUT(const cv::Mat& src, const std::vector<unsigned char>& lut, cv::Mat& dst)
    : RowOperationBase(rowsOf(src), 8, 0), _src(src), _lutBase(kSegmentCount), _lutSlope(kSegmentCount) {
  requireFullCurve(lut, "RowOpLUT");
  buildSegmentLUT(lut.data(), _lutBase.data(), _lutSlope.data());
  // _src took its own reference to the pixels in the initializer list, so it still reads the old
  // image when src and dst are the same Mat and dst is replaced here.
  createApartFrom(src, dst, src.rows, src.cols, CV_8UC1);
  _dst = dst;
}

void RowOpLUT::perform(unsigned int row) {
  lynLUT8ApproxPerRow(_src.ptr<uint8_t>(row), static_cast<unsigned int>(_src.cols), _lutBase.data(), _lutSlope.data(),
                      _dst.ptr<uint8_t>(row));
}

RowOpThreshold::RowOpThreshold(const cv::Mat& src, unsigned char threshold, cv::Mat& dst)
    : RowOperationBase(rowsOf(src), 8, 0), _src(src), _threshold(threshold) {
  // No separate image is needed when dst is src: each output byte depends only on the source byte
  // at its own position.
  dst.create(src.rows, src.cols, CV_8UC1);
  _dst = dst;
}

void RowOpThreshold::perform(unsigned int row) {
  lynThresholdPerRow(_src.ptr<uint8_t>(row), static_cast<unsigned int>(_src.cols), _threshold, _dst.ptr<uint8_t>(row));
}

RowOpAbsDiffLut::RowOpAbsDiffLut(const cv::Mat& srcA, const cv::Mat& srcB, const std::vector<unsigned char>& lut,
                                 cv::Mat& dst, const cv::Mat& classes, float alpha)
    : RowOperationBase(rowsOf(srcA), 8, 0),
      _srcA(srcA),
      _srcB(srcB),
      _lut(lut),
      _diffRing(8, std::max(srcA.cols, 1), CV_8UC1),
      _mask(classes),
      _alpha(alpha) {
  requireFullCurve(lut, "RowOpAbsDiffLut");
  // An empty first image skips the checks, as it has no rows to perform. The element size test
  // also admits signed bytes, which the class image may hold.
  if (!srcA.empty() &&
      (srcB.rows < srcA.rows || srcB.cols < srcA.cols || classes.rows < srcA.rows || classes.cols < srcA.cols ||
       srcA.elemSize() != 1 || srcB.elemSize() != 1 || classes.elemSize() != 1)) {
    throw std::invalid_argument("RowOpAbsDiffLut: the second image and the class image must cover the first");
  }
  // With matching size and type this keeps the pixels, and with them the running map that perform
  // folds into.
  dst.create(srcA.rows, srcA.cols, CV_8UC1);
  _dst = dst;
  // Tied to this alpha: changing _alpha later without rebuilding the table would make the classes
  // disagree.
  motionFoldScaledTable(alpha, _scaled);
}

void RowOpAbsDiffLut::perform(unsigned int row) {
  const int cols = _srcA.cols;
  lynAbsDiffPerRow(_srcA.ptr<uint8_t>(row), _srcB.ptr<uint8_t>(row), cols, _diffRing.store(row));

  lynMotionFoldPerRow(_diffRing.load(row), _mask.ptr<int8_t>(row), static_cast<unsigned int>(cols), _lut.data(),
                      _scaled, _alpha, _dst.ptr<uint8_t>(row));
}

}  // namespace zaza
