// The NEON steps of the FAST-9 row prescreen give the flags of the one-pixel test, at
// every run length, start column and threshold, reading only inside the image.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

#include "registration/fast9_prescreen.h"

namespace {

TEST(Fast9PrescreenAarch64, NeonEqualsOnePixelAtATime) {
  std::mt19937 rng(5);
  for (int cols : {7, 8, 21, 22, 23, 37, 38, 40, 61, 100}) {
    const int rows = 9;
    // Pixels near a band edge, so that both outcomes occur; the image is allocated to
    // its exact size.
    std::vector<unsigned char> img(static_cast<size_t>(rows) * cols);
    for (auto& v : img) v = static_cast<unsigned char>(std::uniform_int_distribution<int>(60, 140)(rng));
    for (size_t i = 0; i < img.size(); i += 7) img[i] = static_cast<unsigned char>(rng() & 255);
    ptrdiff_t offsets[16];
    zaza::fast9CircleOffsets(static_cast<unsigned>(cols), offsets);
    for (int y = 3; y < rows - 3; ++y) {
      for (int start = 3; start <= cols - 4; ++start) {
        const int available = cols - 3 - start;
        for (int count = 1; count <= available; ++count) {
          for (int t : {-5, 0, 20, 30, 45, 255, 400}) {
            const unsigned char* first = img.data() + static_cast<size_t>(y) * cols + start;
            std::vector<unsigned char> got(count, 9), want(count, 9);
            zaza::fast9PrescreenRow(first, offsets, static_cast<unsigned>(cols), t, count, available, got.data());
            zaza::fast9_detail::prescreenRowReference(first, static_cast<unsigned>(cols), t, count, want.data());
            ASSERT_EQ(got, want) << cols << " " << y << " " << start << " " << count << " " << t;
          }
        }
      }
    }
  }
}

}  // namespace
