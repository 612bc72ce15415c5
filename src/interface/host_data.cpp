#include "interface/host_data.h"

#include <climits>
#include <stdexcept>

namespace zaza {
namespace {

int matrixExtent(uint32_t n) {
  if (n > static_cast<uint32_t>(INT_MAX)) throw std::out_of_range("plane size beyond the matrix range");
  return static_cast<int>(n);
}

}  // namespace

// The matrix header refuses a null pointer for a non-empty plane and a stride
// shorter than a row.
cv::Mat wrapLumaPlane(uint8_t* data, uint32_t stride, uint32_t width, uint32_t height) {
  return cv::Mat(matrixExtent(height), matrixExtent(width), CV_8UC1, data, static_cast<size_t>(stride));
}

cv::Mat wrapChromaPlane(uint8_t* data, uint32_t stride, uint32_t width, uint32_t height) {
  return cv::Mat(matrixExtent(height / 2), matrixExtent(width / 2), CV_8UC2, data, static_cast<size_t>(stride));
}

}  // namespace zaza
