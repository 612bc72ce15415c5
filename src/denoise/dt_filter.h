// The domain-transform filter object: the work images that the filter's row-operation
// chains share, and the segment table of the weight curve 256 * 2^(-i/256).
//
// The work images are empty until a chain needs them; each chain then takes views at
// the origin of their allocations (grown only when a chain needs more), so that the
// calls on one object reuse them. Every reader and writer addresses their rows through
// the image's own stride.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace zaza {

class LynDTFilter {
 public:
  LynDTFilter();
  // Members are released in reverse order: the table, then the mask ring, the vertical
  // and horizontal weight images and the interleaved image.
  ~LynDTFilter() = default;

  LynDTFilter(const LynDTFilter&) = delete;
  LynDTFilter& operator=(const LynDTFilter&) = delete;

  // Denoises srcY into dstY and, when srcVU is not empty, srcVU into dstVU, steered by
  // the luma guide (srcY's size) and an optional quarter-resolution mask (CV_8UC1, mask
  // byte (y / 4, x / 4) for luma pixel (y, x); lower bytes smooth more, edges included).
  // Iteration counts are taken as 1 .. 12, sigmas below 1 (or not a number) as 1. dstY
  // is made srcY's size as CV_8UC1 and dstVU srcVU's as CV_8UC2 (an output that already
  // is so, a view included, keeps its pixels). Each half reads its source and the guide
  // completely before it writes, so one image may be source, destination and guide; the
  // chroma half runs after the luma half, so a dstY that is the guide guides the chroma
  // with the filtered luma. A half whose inputs do not fit (sizes, types) logs one line
  // and copies its source unfiltered (a source of the wrong type leaves its destination
  // untouched). Logs the luma, chroma and total times. The trailing flag is not read.
  void filter(cv::InputArray guide, cv::InputArray srcY, cv::InputArray srcVU, cv::OutputArray dstY,
              cv::OutputArray dstVU, double sigmaSpatialY, double sigmaRangeY, double sigmaSpatialVU,
              double sigmaRangeVU, cv::InputArray mask, int iterations, bool);

  cv::Mat _interleavedImg;              // CV_16SC8: eight tiles of the plane, samples * 128
  cv::Mat _alphaMaskHort;               // CV_8UC8: horizontal guide differences, then link weights
  cv::Mat _alphaMaskVert;               // CV_8UC8: vertical guide differences, then link weights
  cv::Mat _maskRing;                    // CV_16SC8: ring of mask tile rows, mask bytes * 128
  std::vector<unsigned char> _lutBase;  // 32 segment start values
  std::vector<signed char> _lutSlope;   // 32 segment slopes

 private:
  // The chains of the two halves; the inputs have passed the checks of filter.
  void _filterY(const cv::Mat& guide, const cv::Mat& srcY, const cv::Mat& mask, cv::Mat& dstY, double sigmaSpatial,
                double sigmaRange, int iterations, bool);
  void _filterVU(const cv::Mat& guide, const cv::Mat& srcVU, const cv::Mat& mask, cv::Mat& dstVU, double sigmaSpatial,
                 double sigmaRange, int iterations, bool);
};

// Entry i of the weight curve: rint(256 * 2^(-i/256)) in single precision, ties to
// even, capped at 255.
unsigned char weightCurveEntry(int i);

}  // namespace zaza
