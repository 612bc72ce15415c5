#include "denoise/recursive_pass_rows.h"

namespace zaza {

void lynIIRHorizontalPerRow(int16_t* row, const uint8_t* weights, int pixels, int channels) {
  for (int x = 1; x < pixels; ++x) {
    int16_t* p = row + x * channels;
    const uint8_t* w = weights + (x - 1) * channels;
    for (int c = 0; c < channels; ++c) p[c] = iirStep(p[c], p[c - channels], w[c]);
  }
  for (int x = pixels - 2; x >= 0; --x) {
    int16_t* p = row + x * channels;
    const uint8_t* w = weights + x * channels;
    for (int c = 0; c < channels; ++c) p[c] = iirStep(p[c], p[c + channels], w[c]);
  }
}

void lynIIRTowardsRowPerRow(int16_t* row, const int16_t* neighbour, const uint8_t* weights, int n) {
  for (int i = 0; i < n; ++i) row[i] = iirStep(row[i], neighbour[i], weights[i]);
}

}  // namespace zaza
