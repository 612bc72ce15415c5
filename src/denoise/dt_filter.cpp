/*
 * Computes the weight curve and, when a filter object is constructed, condenses its 256 entries
 * into the segment tables that the object keeps.
 */
#include "denoise/dt_filter.h"

#include <cmath>

#include "engine/segment_lut.h"

namespace zaza {

unsigned char weightCurveEntry(int i) {
  const float e = std::exp2f(static_cast<float>(i) * -0.00390625f);  // -i/256, exact
  const float v = std::rint(e * 256.0f);                             // ties to even
  // Only entry 0 needs the cap: it rounds to 256, while entry 1 is already 255.
  return static_cast<unsigned char>(std::fmin(std::fmax(v, 0.0f), 255.0f));
}

LynDTFilter::LynDTFilter() : _lutBase(kSegmentCount), _lutSlope(kSegmentCount) {
  unsigned char curve[256];
  for (int i = 0; i < 256; ++i) curve[i] = weightCurveEntry(i);
  buildSegmentLUT(curve, _lutBase.data(), _lutSlope.data());
}

}  // namespace zaza
