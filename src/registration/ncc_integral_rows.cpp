// lynV5w_1 in portable C++ off AArch64; on AArch64 the assembly exports it.
#if !defined(__aarch64__)

#include "registration/ncc_integral_rows.h"

#include "orvix_zaza_t4.h"

extern "C" void lynV5w_1(const uint8_t* src, int64_t width, int64_t srcStride, uint32_t* sumOut, uint32_t* sqOut,
                         int64_t sumStride, int64_t sqStride, uint32_t* colSum, uint32_t* colSqSum) {
  zaza::integralRows4Twin(src, width, srcStride, sumOut, sqOut, sumStride, sqStride, colSum, colSqSum);
}

#endif  // !__aarch64__
