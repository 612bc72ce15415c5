// A vector path of the reduction row kernels against their scalar definitions, on random
// rows of every output width 0 to 80, each source width that gives it, and start
// offsets 0 to 3. Shared by the AVX2 test and the AArch64 check of the NEON path; free
// of OpenCV.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/scale_down_rows.h"
#include "support/random_bytes.h"

namespace zaza_test {

// A row of exactly `width` readable bytes starting `offset` bytes into its allocation, so
// that the address sanitizer sees any read past its end.
struct ScaleDownRow {
  std::unique_ptr<unsigned char[]> storage;
  unsigned char* data;
  ScaleDownRow(const std::vector<unsigned char>& bytes, unsigned offset)
      : storage(new unsigned char[offset + bytes.size() + 1]), data(storage.get() + offset) {
    std::copy(bytes.begin(), bytes.end(), data);
  }
};

// The three vector row kernels, with the signatures of their scalar definitions.
struct ScaleDownRowKernels {
  void (*by2)(const unsigned char*, const unsigned char*, unsigned int, unsigned char*, unsigned int);
  void (*twoChannelBy2)(const unsigned char*, const unsigned char*, unsigned int, unsigned char*, unsigned int);
  void (*by4)(const unsigned char*, const unsigned char*, const unsigned char*, const unsigned char*, unsigned int,
              unsigned char*, unsigned int);
};

inline void expectScaleDownRowsEqualTheReference(const ScaleDownRowKernels& vec) {
  namespace detail = zaza::scale_down_detail;
  uint32_t seed = 1;
  for (unsigned dstWidth = 0; dstWidth <= 80; ++dstWidth) {
    for (unsigned offset = 0; offset < 4; ++offset) {
      // By 2: both source widths that give dstWidth.
      for (unsigned extra = 0; extra < 2; ++extra) {
        const unsigned srcWidth = dstWidth == 0 ? extra : 2 * dstWidth - 1 + extra;
        ScaleDownRow r0(randomBytes(srcWidth, seed++), offset), r1(randomBytes(srcWidth, seed++), 3 - offset);
        std::vector<unsigned char> want(dstWidth + offset + 1, 0x5A), got(want);
        detail::by2RowReference(r0.data, r1.data, srcWidth, want.data() + offset, dstWidth);
        vec.by2(r0.data, r1.data, srcWidth, got.data() + offset, dstWidth);
        ASSERT_EQ(got, want) << "by 2, dstWidth " << dstWidth << " srcWidth " << srcWidth << " offset " << offset;
      }
      // Two channels by 2: both source pixel counts that give dstWidth pixels.
      for (unsigned extra = 0; extra < 2; ++extra) {
        const unsigned srcPixels = dstWidth == 0 ? extra : 2 * dstWidth - 1 + extra;
        ScaleDownRow r0(randomBytes(2 * srcPixels, seed++), offset), r1(randomBytes(2 * srcPixels, seed++), 3 - offset);
        std::vector<unsigned char> want(2 * dstWidth + offset + 1, 0x5A), got(want);
        detail::twoChannelBy2RowReference(r0.data, r1.data, srcPixels, want.data() + offset, dstWidth);
        vec.twoChannelBy2(r0.data, r1.data, srcPixels, got.data() + offset, dstWidth);
        ASSERT_EQ(got, want) << "two channels by 2, pixels " << dstWidth << " source pixels " << srcPixels << " offset "
                             << offset;
      }
      // By 4: the four source widths that give dstWidth.
      for (unsigned extra = 0; extra < 4; ++extra) {
        const unsigned srcWidth = dstWidth == 0 ? extra : 4 * dstWidth - 3 + extra;
        ScaleDownRow r0(randomBytes(srcWidth, seed++), offset), r1(randomBytes(srcWidth, seed++), 3 - offset),
            r2(randomBytes(srcWidth, seed++), (offset + 1) % 4), r3(randomBytes(srcWidth, seed++), (offset + 2) % 4);
        std::vector<unsigned char> want(dstWidth + offset + 1, 0x5A), got(want);
        detail::by4RowReference(r0.data, r1.data, r2.data, r3.data, srcWidth, want.data() + offset, dstWidth);
        vec.by4(r0.data, r1.data, r2.data, r3.data, srcWidth, got.data() + offset, dstWidth);
        ASSERT_EQ(got, want) << "by 4, dstWidth " << dstWidth << " srcWidth " << srcWidth << " offset " << offset;
      }
    }
  }
}

}  // namespace zaza_test
