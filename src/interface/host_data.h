// Host data at the boundary: NV21 planes wrapped as matrix headers over the host's
// memory (nothing is copied), and the host's rectangles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <opencv2/core.hpp>

#include "orvix_zaza_t4.h"

namespace zaza {

// A luma plane: height rows of width bytes. A stride of 0 means rows back to back.
cv::Mat wrapLumaPlane(uint8_t* data, uint32_t stride, uint32_t width, uint32_t height);

// A chroma plane: height / 2 rows of width / 2 interleaved V,U pairs (the halving
// drops an odd last column or row). A stride of 0 means rows back to back.
cv::Mat wrapChromaPlane(uint8_t* data, uint32_t stride, uint32_t width, uint32_t height);

static_assert(sizeof(ZazaRect) == sizeof(cv::Rect) && offsetof(ZazaRect, x) == 0 && offsetof(ZazaRect, y) == 4 &&
                  offsetof(ZazaRect, width) == 8 && offsetof(ZazaRect, height) == 12,
              "the host's rectangle is four 32-bit integers x, y, width, height");

inline cv::Rect toCvRect(const ZazaRect& r) { return cv::Rect(r.x, r.y, r.width, r.height); }
inline ZazaRect toZazaRect(const cv::Rect& r) { return ZazaRect{r.x, r.y, r.width, r.height}; }

}  // namespace zaza
