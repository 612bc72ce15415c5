/*
 * Produces a 256-entry lookup table by reading a base curve at a shifted, clamped index. The base
 * is either the built-in table, copied once into a process-wide vector, or the identity. Each call
 * returns a fresh vector, so callers can change their result without touching the shared curve.
 */
#include "blending/brightening_curve.h"

#include <algorithm>
#include <cmath>

#include "engine/saturate.h"

namespace zaza {
namespace brightening_detail {
namespace {

constexpr unsigned char kBrighteningCurve[256] = {
    0,   3,   5,   8,   10,  13,  15,  18,  20,  23,  25,  27,  30,  32,  34,  37,   //
    39,  41,  43,  45,  47,  49,  50,  52,  54,  55,  57,  58,  59,  61,  62,  63,   //
    64,  65,  66,  67,  68,  69,  70,  70,  71,  72,  73,  74,  75,  75,  76,  77,   //
    78,  79,  79,  80,  81,  82,  82,  83,  84,  84,  85,  86,  86,  87,  88,  88,   //
    89,  90,  90,  91,  91,  92,  93,  93,  94,  94,  95,  96,  96,  97,  97,  98,   //
    99,  99,  100, 100, 101, 101, 102, 103, 103, 104, 104, 105, 106, 106, 107, 107,  //
    108, 108, 109, 110, 110, 111, 112, 112, 113, 114, 114, 115, 116, 116, 117, 118,  //
    118, 119, 120, 120, 121, 122, 123, 124, 124, 125, 126, 127, 128, 128, 129, 130,  //
    131, 132, 133, 134, 135, 135, 136, 137, 138, 139, 140, 141, 142, 143, 143, 144,  //
    145, 146, 147, 148, 149, 150, 151, 152, 153, 153, 154, 155, 156, 157, 158, 159,  //
    160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 170, 171, 172, 173, 174,  //
    175, 176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190,  //
    191, 192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206,  //
    207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222,  //
    223, 224, 225, 226, 227, 228, 229, 230, 231, 233, 234, 235, 236, 237, 238, 239,  //
    240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255,  //
};

}  // namespace

// Concurrent first callers wait until one of them has filled the vector. Nothing changes it
// afterwards, so the returned reference can be read without a lock for as long as this object
// lives.
const std::vector<unsigned char>& OnceBuiltCurve::get() {
  std::call_once(_once, [this] {
    _curve.assign(std::begin(kBrighteningCurve), std::end(kBrighteningCurve));
    // Counted after the copy, so an attempt that throws is not included.
    ++_builds;
  });
  return _curve;
}

OnceBuiltCurve& builtInCurve() {
  // A function-local static is constructed on first call, and the language makes that construction
  // thread-safe.
  static OnceBuiltCurve curve;
  return curve;
}

}  // namespace brightening_detail

std::vector<unsigned char> generateLutBrightening(bool useBrighteningCurve, float shift) {
  // Fetched even when the identity is requested, so the first call builds the shared curve either
  // way.
  const std::vector<unsigned char>& builtIn = brightening_detail::builtInCurve().get();
  std::vector<unsigned char> base(256);
  for (int i = 0; i < 256; ++i)
    base[static_cast<size_t>(i)] =
        useBrighteningCurve ? builtIn[static_cast<size_t>(i)] : static_cast<unsigned char>(i);
  // Ties to even (the default rounding mode). Shifts of 256 or more either way read
  // only the ends, so holding s there keeps i + s in range whatever the float holds.
  const int s = std::min(std::max(truncToInt32(std::nearbyint(shift)), -256), 256);
  std::vector<unsigned char> out(256);
  // Clamping the index repeats an end entry where the shift runs off the table. With the identity
  // and shift 2.5, s is 2, so out[0] is 2 and out[253] to out[255] are all 255; with s = -3,
  // out[0] to out[3] are all 0.
  for (int i = 0; i < 256; ++i)
    out[static_cast<size_t>(i)] = base[static_cast<size_t>(std::min(std::max(i + s, 0), 255))];
  return out;
}

}  // namespace zaza
