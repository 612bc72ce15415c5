/*
 * Lowers width and height separately, so a square box can come back oblong.
 */
#include "blending/kernel_fit.h"

namespace zaza {

namespace {

int fitDimension(int kernel, int extent) {
  if (2 * (kernel / 2) + 1 <= extent) return kernel;
  // Kernel 4 (window 5) on extent 4 gives 3; extent 0 gives -1, which fitBoxKernel turns into no
  // blur.
  return extent % 2 != 0 ? extent : extent - 1;
}

}  // namespace

cv::Size fitBoxKernel(int kernel, cv::Size image) {
  if (kernel < 2) return cv::Size();
  const int width = fitDimension(kernel, image.width);
  const int height = fitDimension(kernel, image.height);
  if (width < 2 || height < 2) return cv::Size();
  return cv::Size(width, height);
}

}  // namespace zaza
