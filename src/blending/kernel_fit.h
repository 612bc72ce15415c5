// Box kernel sizes of the motion-mask blurs: how a size is formed from a float and
// how it is fitted to the image it blurs.
#pragma once

#include <opencv2/core.hpp>

#include "engine/saturate.h"

namespace zaza {

// (int)value | 1, the conversion saturating (NaN gives 0, so the kernel 1), so that
// any setting, out of range or not a number, gives a defined kernel.
inline int oddBoxKernel(float value) { return truncToInt32(value) | 1; }

// The window to blur an image of `image` size with a kernel x kernel box. Each
// dimension whose window 2 * (kernel / 2) + 1 is larger than the image is lowered to
// the largest odd size that fits; an even kernel that fits stays even. Returns an
// empty size for "no blur": a kernel below 2, or a fitted window below 3 pixels in
// either direction.
cv::Size fitBoxKernel(int kernel, cv::Size image);

}  // namespace zaza
