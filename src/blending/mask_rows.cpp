#include "blending/mask_rows.h"

namespace zaza {
namespace mask_rows_detail {

void absDiffReference(const uint8_t* a, const uint8_t* b, unsigned int width, uint8_t* dst) {
  for (unsigned int x = 0; x < width; ++x) dst[x] = static_cast<uint8_t>(a[x] > b[x] ? a[x] - b[x] : b[x] - a[x]);
}

void thresholdReference(const uint8_t* src, unsigned int width, uint8_t threshold, uint8_t* dst) {
  for (unsigned int x = 0; x < width; ++x) dst[x] = src[x] > threshold ? 255 : 0;
}

}  // namespace mask_rows_detail

void lynAbsDiffPerRow(const uint8_t* a, const uint8_t* b, unsigned int width, uint8_t* dst) {
#if defined(ZAZA_MASK_ROWS_AVX2)
  mask_rows_detail::absDiffAvx2(a, b, width, dst);
#elif defined(ZAZA_MASK_ROWS_NEON)
  mask_rows_detail::absDiffNeon(a, b, width, dst);
#else
  mask_rows_detail::absDiffReference(a, b, width, dst);
#endif
}

void lynThresholdPerRow(const uint8_t* src, unsigned int width, uint8_t threshold, uint8_t* dst) {
#if defined(ZAZA_MASK_ROWS_AVX2)
  mask_rows_detail::thresholdAvx2(src, width, threshold, dst);
#elif defined(ZAZA_MASK_ROWS_NEON)
  mask_rows_detail::thresholdNeon(src, width, threshold, dst);
#else
  mask_rows_detail::thresholdReference(src, width, threshold, dst);
#endif
}

}  // namespace zaza
