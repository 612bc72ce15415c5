// The motion curves of the mask of one frame: 256-entry byte curves indexed by an
// absolute grey-level difference.
#pragma once

#include <vector>

namespace zaza {

// The logistic motion value of every difference d = 0..255: 0 at d = 0, about 127 at
// d = curveCentre, rising to 255 over a transition whose scale is curveSoftness:
// 255 - round(255 * |L(-(d - centre) / softness) / L(centre / softness)|), with
// L(x) = 1 - 1 / (e^x + 1) (e^x and the sum in single precision, the reciprocal and
// the subtraction in double, the result in single).
std::vector<unsigned char> motionCurve(float curveCentre, float curveSoftness);

// The curve with its input stretched by gain: out[d] = curve[min(trunc(d * gain), 255)],
// the index held at 0 from below. A gain above 1 lets smaller differences reach a
// given motion value.
std::vector<unsigned char> stretchedCurve(const std::vector<unsigned char>& curve, float gain);

}  // namespace zaza
