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

  cv::Mat _interleavedImg;              // CV_16SC8: eight tiles of the plane, samples * 128
  cv::Mat _alphaMaskHort;               // CV_8UC8: horizontal guide differences, then link weights
  cv::Mat _alphaMaskVert;               // CV_8UC8: vertical guide differences, then link weights
  cv::Mat _maskRing;                    // CV_16SC8: ring of mask tile rows, mask bytes * 128
  std::vector<unsigned char> _lutBase;  // 32 segment start values
  std::vector<signed char> _lutSlope;   // 32 segment slopes
};

// Entry i of the weight curve: rint(256 * 2^(-i/256)) in single precision, ties to
// even, capped at 255.
unsigned char weightCurveEntry(int i);

}  // namespace zaza
