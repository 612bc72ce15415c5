// Scalar definitions of the link-weight row kernels, and the dispatch to the vector paths.
#include "denoise/link_weight_rows.h"

#include <algorithm>

#include "engine/segment_lut.h"

namespace zaza {
namespace link_weight_detail {

void exponentsReference(const uint8_t* grad, unsigned int n, uint16_t c0, uint8_t c1, const int16_t* mask,
                        uint8_t* expInt, uint8_t* expFrac, unsigned int i0) {
  for (unsigned int i = i0; i < n; ++i) {
    const int32_t t = int32_t{c0} + int32_t{c1} * grad[i];  // up to 65535 + 65025: no 16-bit wrap
    int32_t y;
    if (mask == nullptr) {
      y = std::min(t, int32_t{65535});
    } else {
      // Capped before the signed multiply, so that m * t stays below 2^31.
      y = (int32_t{mask[i]} * std::min(t, int32_t{32767}) + 16384) >> 15;
    }
    expInt[i] = static_cast<uint8_t>(y >> 8);
    expFrac[i] = static_cast<uint8_t>(y & 255);
  }
}

void roundingShiftsReference(const uint8_t* expInt, unsigned int n, uint8_t* out, unsigned int i0) {
  for (unsigned int i = i0; i < n; ++i) {
    const unsigned int s = std::min<unsigned int>(expInt[i], 10);
    const unsigned int l = out[i];  // the rounding term is added in unsigned int, not in 8 bits
    out[i] = static_cast<uint8_t>(s == 0 ? l : (l + (1u << (s - 1))) >> s);
  }
}

void linkWeightsReference(const uint8_t* grad, unsigned int n, uint16_t c0, uint8_t c1, const int16_t* mask,
                          const uint8_t* lutBase, const int8_t* lutSlope, uint8_t* expInt, uint8_t* expFrac,
                          uint8_t* out) {
  // The exponents of the whole row first: out may be grad.
  exponentsReference(grad, n, c0, c1, mask, expInt, expFrac, 0);
  lynLUT8ApproxPerRowScalar(expFrac, n, lutBase, reinterpret_cast<const signed char*>(lutSlope), out);
  roundingShiftsReference(expInt, n, out, 0);
}

void squareReference(uint8_t* weights, unsigned int n) {
  for (unsigned int i = 0; i < n; ++i) {
    const unsigned int w = weights[i];
    weights[i] = static_cast<uint8_t>((w * w + 128) >> 8);
  }
}

}  // namespace link_weight_detail

void lynCalcLinkWeightsPerRow(const uint8_t* grad, unsigned int n, uint16_t c0, uint8_t c1, const int16_t* mask,
                              const uint8_t* lutBase, const int8_t* lutSlope, uint8_t* expInt, uint8_t* expFrac,
                              uint8_t* out) {
#if defined(ZAZA_LINK_WEIGHTS_AVX2)
  link_weight_detail::linkWeightsAvx2(grad, n, c0, c1, mask, lutBase, lutSlope, expInt, expFrac, out);
#elif defined(ZAZA_LINK_WEIGHTS_NEON)
  link_weight_detail::linkWeightsNeon(grad, n, c0, c1, mask, lutBase, lutSlope, expInt, expFrac, out);
#else
  link_weight_detail::linkWeightsReference(grad, n, c0, c1, mask, lutBase, lutSlope, expInt, expFrac, out);
#endif
}

void lynSquareLinkWeightsPerRow(uint8_t* weights, unsigned int n) {
#if defined(ZAZA_LINK_WEIGHTS_AVX2)
  link_weight_detail::squareAvx2(weights, n);
#elif defined(ZAZA_LINK_WEIGHTS_NEON)
  link_weight_detail::squareNeon(weights, n);
#else
  link_weight_detail::squareReference(weights, n);
#endif
}

}  // namespace zaza
