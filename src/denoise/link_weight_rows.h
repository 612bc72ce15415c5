// Row kernels of the filter's link weights, on raw pointers (no OpenCV), so that the
// AArch64 check binary can build them on their own.
//
// A link weight w in 1/256 moves a value by w/256 of its difference to the neighbour;
// 255 is the strongest link, 0 cuts it. It is 256 * 2^(-y/256) capped at 255, for the
// exponent y = c0 + c1 * g of a guide difference g, in 1/256 of a halving.
#pragma once

#include <cstdint>

namespace zaza {

// Turns n guide differences into link weights, in place or into another buffer:
//   t = c0 + c1 * g;
//   without a mask (mask null):  y = min(t, 65535);
//   with a mask value m (0 .. 32640, mask byte * 128):  y = (m * min(t, 32767) + 16384) >> 15;
//   L = the segment table (base, slope) at y & 255, about 256 * 2^(-(y & 255)/256);
//   s = min(y >> 8, 10); w = L when s = 0, else (L + 2^(s-1)) >> s.
// expInt and expFrac are n bytes of scratch each (y >> 8 and y & 255). Every difference
// is read before its weight is written, so grad may be out.
void lynCalcLinkWeightsPerRow(const uint8_t* grad, unsigned int n, uint16_t c0, uint8_t c1, const int16_t* mask,
                              const uint8_t* lutBase, const int8_t* lutSlope, uint8_t* expInt, uint8_t* expFrac,
                              uint8_t* out);

// Squares n weights in place, w becoming (w * w + 128) >> 8: the weight of twice the
// exponent, which halves the filter's sigma for the next iteration.
void lynSquareLinkWeightsPerRow(uint8_t* weights, unsigned int n);

namespace link_weight_detail {

// The scalar definitions, which the vector paths reproduce byte for byte.
// The whole weight kernel, with the one-at-a-time table lookup.
void linkWeightsReference(const uint8_t* grad, unsigned int n, uint16_t c0, uint8_t c1, const int16_t* mask,
                          const uint8_t* lutBase, const int8_t* lutSlope, uint8_t* expInt, uint8_t* expFrac,
                          uint8_t* out);
// Its first step for bytes i0 .. n - 1 (the exponents into expInt and expFrac), and its
// last step for bytes i0 .. n - 1 (the rounding shift of the looked-up values in out).
void exponentsReference(const uint8_t* grad, unsigned int n, uint16_t c0, uint8_t c1, const int16_t* mask,
                        uint8_t* expInt, uint8_t* expFrac, unsigned int i0);
void roundingShiftsReference(const uint8_t* expInt, unsigned int n, uint8_t* out, unsigned int i0);
void squareReference(uint8_t* weights, unsigned int n);

#if defined(__AVX2__) && !defined(ZAZA_SCALAR_ROWS)
#define ZAZA_LINK_WEIGHTS_AVX2 1
void linkWeightsAvx2(const uint8_t* grad, unsigned int n, uint16_t c0, uint8_t c1, const int16_t* mask,
                     const uint8_t* lutBase, const int8_t* lutSlope, uint8_t* expInt, uint8_t* expFrac, uint8_t* out);
void squareAvx2(uint8_t* weights, unsigned int n);
#endif

#if defined(__aarch64__) && !defined(ZAZA_SCALAR_ROWS)
#define ZAZA_LINK_WEIGHTS_NEON 1
void linkWeightsNeon(const uint8_t* grad, unsigned int n, uint16_t c0, uint8_t c1, const int16_t* mask,
                     const uint8_t* lutBase, const int8_t* lutSlope, uint8_t* expInt, uint8_t* expFrac, uint8_t* out);
void squareNeon(uint8_t* weights, unsigned int n);
#endif

}  // namespace link_weight_detail
}  // namespace zaza
