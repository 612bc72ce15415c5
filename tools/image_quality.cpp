#include "image_quality.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace zaza_host {

PlaneError planeError(const cv::Mat& plane, const cv::Mat& reference) {
  CV_Assert(!plane.empty() && plane.size() == reference.size() && plane.type() == reference.type());
  const double sumSq = cv::norm(plane, reference, cv::NORM_L2SQR);
  const double samples = static_cast<double>(plane.total()) * plane.channels();
  PlaneError e;
  e.rms = std::sqrt(sumSq / samples);
  e.psnr = e.rms > 0 ? 20.0 * std::log10(255.0 / e.rms) : std::numeric_limits<double>::infinity();
  return e;
}

double highPassNoiseSigma(const cv::Mat& plane) {
  CV_Assert(plane.type() == CV_8UC1);
  const int rows = plane.rows / 2;
  const int cols = plane.cols / 2;
  if (rows == 0 || cols == 0) return 0.0;
  // Twice each detail, as an integer 0 ... 510: a histogram gives the median exactly.
  std::vector<size_t> histogram(511, 0);
  for (int r = 0; r < rows; ++r) {
    const uint8_t* top = plane.ptr<uint8_t>(2 * r);
    const uint8_t* bottom = plane.ptr<uint8_t>(2 * r + 1);
    for (int c = 0; c < cols; ++c) {
      const int d = top[2 * c] - top[2 * c + 1] - bottom[2 * c] + bottom[2 * c + 1];
      ++histogram[static_cast<size_t>(std::abs(d))];
    }
  }
  // The median of |2 x detail|, read between the integers: bin k >= 1 stands for the
  // values from k - 0.5 to k + 0.5, filled evenly; a median in bin 0 is 0 (most of the
  // plane has no detail at all).
  const double half = 0.5 * static_cast<double>(rows) * static_cast<double>(cols);
  double below = 0;
  size_t k = 0;
  while (below + static_cast<double>(histogram[k]) < half) below += static_cast<double>(histogram[k++]);
  if (k == 0) return 0.0;
  const double median = static_cast<double>(k) - 0.5 + (half - below) / static_cast<double>(histogram[k]);
  return median / 2.0 / 0.6745;
}

}  // namespace zaza_host
