// Row operations of the motion-mask pipelines on 8-bit one-channel images:
//
//   RowOpLUT         maps each row through a 256-entry curve held as a segment table;
//   RowOpThreshold   writes 255 where the source is above a threshold, else 0;
//   RowOpAbsDiffLut  maps each pixel's absolute difference of two images through a
//                    motion curve and folds the value into a running map under a
//                    class image and a blend factor.
//
// Each has the scheduling triple (rows, 8, 0) and perform(r) reads row r of its inputs
// and writes row r of its output only. The constructors create the output at the
// source's size (keeping the caller's image, a view into a larger one included, when
// it already has that size and type).
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "engine/row_operation.h"
#include "engine/row_ring.h"

namespace zaza {

// dst = curve(src), through the segment form of the curve (buildSegmentLUT) evaluated
// by lynLUT8ApproxPerRow. curve must hold 256 entries. When dst's pixels are src's (or
// overlap them), dst becomes a new image first, so the source is never overwritten.
class RowOpLUT : public RowOperationBase {
 public:
  RowOpLUT(const cv::Mat& src, const std::vector<unsigned char>& lut, cv::Mat& dst);
  void perform(unsigned int row) override;

  cv::Mat _src;
  std::vector<unsigned char> _lutBase;  // 32 segment start values
  std::vector<signed char> _lutSlope;   // 32 segment slopes, in eighths
  cv::Mat _dst;
};

// dst = 255 where src > threshold, else 0.
class RowOpThreshold : public RowOperationBase {
 public:
  RowOpThreshold(const cv::Mat& src, unsigned char threshold, cv::Mat& dst);
  void perform(unsigned int row) override;

  cv::Mat _src;
  uint8_t _threshold;
  cv::Mat _dst;
};

// The fold of motion values into a running map. Per pixel, with l = lut[|srcA - srcB|],
// d the running value and the class byte c of `classes` read as signed:
//   c == -1            255
//   c >= 0 or l == 0   alpha * max(d, l)
//   c <= -2, d > l     fma(alpha, d, (1 - alpha) * l)   (single precision)
//   c <= -2, d <= l    l
// each truncated toward zero and saturated to 0..255 (the saturation only matters for
// an alpha outside [0, 1]). srcB and classes must be at least srcA's size; dst should
// already hold srcA's size in CV_8UC1, since it is read (a dst created here holds
// undefined values).
class RowOpAbsDiffLut : public RowOperationBase {
 public:
  RowOpAbsDiffLut(const cv::Mat& srcA, const cv::Mat& srcB, const std::vector<unsigned char>& lut, cv::Mat& dst,
                  const cv::Mat& classes, float alpha);
  void perform(unsigned int row) override;

  cv::Mat _srcA;
  cv::Mat _srcB;
  std::vector<unsigned char> _lut;  // 256 entries, a copy of the caller's
  RowRing _diffRing;                // |srcA - srcB| of row r, 8 rows
  cv::Mat _dst;
  cv::Mat _mask;  // the class image
  float _alpha;
  uint8_t _scaled[256];  // saturated trunc(alpha * v): the fold of the non-negative classes
};

}  // namespace zaza
