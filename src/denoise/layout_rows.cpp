// Scalar definitions of the eight-lane tile layout's per-row kernels, and the dispatch
// to the vector paths.
#include "denoise/layout_rows.h"

#include <algorithm>
#include <cstdlib>

namespace zaza {
namespace layout_detail {

// Each source pointer already stands at its tile's first column, so one x serves all eight; dst
// needs 8 * width bytes.
void interleave8Reference(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, const uint8_t* p4,
                          const uint8_t* p5, const uint8_t* p6, const uint8_t* p7, int width, uint8_t* dst) {
  for (int x = 0; x < width; ++x, dst += 8) {
    dst[0] = p0[x];
    dst[1] = p1[x];
    dst[2] = p2[x];
    dst[3] = p3[x];
    dst[4] = p4[x];
    dst[5] = p5[x];
    dst[6] = p6[x];
    dst[7] = p7[x];
  }
}

// Here x counts pairs, so each source supplies 2 * width bytes and keeps its two bytes in adjacent
// lanes.
void interleave4PairsReference(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, int width,
                               uint8_t* dst) {
  for (int x = 0; x < width; ++x, dst += 8) {
    dst[0] = p0[2 * x];
    dst[1] = p0[2 * x + 1];
    dst[2] = p1[2 * x];
    dst[3] = p1[2 * x + 1];
    dst[4] = p2[2 * x];
    dst[5] = p2[2 * x + 1];
    dst[6] = p3[2 * x];
    dst[7] = p3[2 * x + 1];
  }
}

// Every strip drops the overlap on its inner sides, and each destination is filled from index 0.
// With q = 10, o = 6 and e = 2, d0 takes columns 0 to 9, d1 and d2 columns 6 to 15, and d3 columns
// 12 to 23, so the row must hold q + e + 2o = 24 columns.
void deinterleave8Reference(const uint8_t* row, int base, int q, int o, int e, uint8_t* d0, uint8_t* d1, uint8_t* d2,
                            uint8_t* d3) {
  for (int t = 0; t < q; ++t) d0[t] = row[8 * t + base];
  for (int t = o; t < q + o; ++t) {
    d1[t - o] = row[8 * t + base + 1];
    d2[t - o] = row[8 * t + base + 2];
  }
  for (int t = 2 * o; t < q + e + 2 * o; ++t) d3[t - 2 * o] = row[8 * t + base + 3];
}

// For n = 57, k = 6 and rightFrom = 7, left receives pairs 0 to 50 and right receives pairs 1 to
// 50. Pair 0 of right stays untouched, because the destination index subtracts k and not
// rightFrom.
void deinterleavePairsReference(const uint8_t* lanes, int base, int n, int k, uint8_t* left, uint8_t* right,
                                int rightFrom) {
  for (int t = 0; t < n; ++t) {
    const uint8_t* px = lanes + 8 * t + base;
    if (t < n - k) {
      left[2 * t] = px[0];
      left[2 * t + 1] = px[1];
    }
    if (t >= rightFrom) {
      right[2 * (t - k)] = px[2];
      right[2 * (t - k) + 1] = px[3];
    }
  }
}

// The largest byte becomes 255 * 128 = 32640, which still fits in int16_t.
void widenBy128Reference(const uint8_t* src, int n, int16_t* dst) {
  for (int i = 0; i < n; ++i) dst[i] = static_cast<int16_t>(src[i] << 7);
}

void narrowBy128Reference(const int16_t* src, int n, uint8_t* dst) {
  for (int i = 0; i < n; ++i) {
    // The sum is formed in int so that it cannot wrap: 32767 + 64 shifts down to 256 and is
    // clamped to 255. At the low end -64 gives 0, and -65 gives -1, clamped to 0. Widened bytes
    // come back unchanged.
    const int v = (static_cast<int>(src[i]) + 64) >> 7;
    dst[i] = static_cast<uint8_t>(std::clamp(v, 0, 255));
  }
}

// A row of n samples has n - 1 links, so n of 0 or 1 writes nothing.
void absGradientXReference(const unsigned char* src, int n, unsigned char* dst) {
  for (int x = 0; x + 1 < n; ++x) dst[x] = static_cast<unsigned char>(std::abs(src[x + 1] - src[x]));
}

// The subtraction happens in int, so 10 - 200 is -190 and yields 190 instead of wrapping as a byte
// would.
void absDiffReference(const uint8_t* a, const uint8_t* b, int n, uint8_t* dst) {
  for (int x = 0; x < n; ++x) dst[x] = static_cast<uint8_t>(std::abs(a[x] - b[x]));
}

// Reads up to src[2n - 2], so the source row needs at least 2n - 1 samples.
void takeEvenReference(const uint8_t* src, int n, uint8_t* dst) {
  for (int x = 0; x < n; ++x) dst[x] = src[2 * x];
}

// dst holds 2n bytes and must not be src: the first step would overwrite src[1] before it is read.
void duplicateToPairsReference(const uint8_t* src, int n, uint8_t* dst) {
  for (int x = 0; x < n; ++x) {
    const uint8_t v = src[x];
    dst[2 * x] = v;
    dst[2 * x + 1] = v;
  }
}

// x is an absolute output position, so a call with x0 above 0 continues a row already filled up to
// there, with dst still at the row start.
void upsampleMaskReference(const uint8_t* src, int srcCols, int factor, bool pairs, int n, uint8_t* dst, int x0) {
  const int last = srcCols - 1;
  for (int x = x0; x < n; ++x) {
    // With factor 2 and 5 mask columns, output 9 reads column 4, and output 10 would read column 5
    // but is held at 4.
    const uint8_t v = src[std::min(x / factor, last)];
    if (pairs) {
      dst[2 * x] = v;
      dst[2 * x + 1] = v;
    } else {
      dst[x] = v;
    }
  }
}

// Unlike the mask upsampling, dst stands for position t0, so a caller that resumes midway passes
// an already advanced pointer.
void laneReference(const uint8_t* row, int lane, int t0, int t1, uint8_t* dst) {
  for (int t = t0; t < t1; ++t) dst[t - t0] = row[8 * t + lane];
}

// pair counts byte pairs, not lanes: pair 3 reads lanes 6 and 7.
void pairReference(const uint8_t* row, int pair, int t0, int t1, uint8_t* dst) {
  for (int t = t0; t < t1; ++t) {
    dst[2 * (t - t0)] = row[8 * t + 2 * pair];
    dst[2 * (t - t0) + 1] = row[8 * t + 2 * pair + 1];
  }
}

}  // namespace layout_detail

#if defined(ZAZA_LAYOUT_AVX2)
// The path is chosen at compile time by the macros that layout_rows.h defines, and the suffix is
// pasted onto the kernel name. A new kernel therefore needs a function of the same base name for
// every path.
#define ZAZA_LAYOUT_PATH(name) layout_detail::name##Avx2
#elif defined(ZAZA_LAYOUT_NEON)
#define ZAZA_LAYOUT_PATH(name) layout_detail::name##Neon
#else
#define ZAZA_LAYOUT_PATH(name) layout_detail::name##Reference
#endif

void lynInterleave8ChPerRow(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3,
                            const uint8_t* p4, const uint8_t* p5, const uint8_t* p6, const uint8_t* p7, int width,
                            uint8_t* dst) {
  ZAZA_LAYOUT_PATH(interleave8)(p0, p1, p2, p3, p4, p5, p6, p7, width, dst);
}

void lynInterleave4PairsPerRow(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, int width,
                               uint8_t* dst) {
  ZAZA_LAYOUT_PATH(interleave4Pairs)(p0, p1, p2, p3, width, dst);
}

template <int kBase>
void lynDeinterleave8ChRowPerRow(const uint8_t* row, int q, int o, int e, uint8_t* d0, uint8_t* d1, uint8_t* d2,
                                 uint8_t* d3) {
  ZAZA_LAYOUT_PATH(deinterleave8)(row, kBase, q, o, e, d0, d1, d2, d3);
}

// The template bodies live in this source file, so other files can link only against the
// instantiations listed here: base 0 for the top tiles' lanes and base 4 for the bottom ones.
template void lynDeinterleave8ChRowPerRow<0>(const uint8_t*, int, int, int, uint8_t*, uint8_t*, uint8_t*, uint8_t*);
template void lynDeinterleave8ChRowPerRow<4>(const uint8_t*, int, int, int, uint8_t*, uint8_t*, uint8_t*, uint8_t*);

template <int kBase>
void lynDeinterleave8ChInto2ChPerRow(const uint8_t* lanes, int n, int k, uint8_t* left, uint8_t* right, int rightFrom) {
  ZAZA_LAYOUT_PATH(deinterleavePairs)(lanes, kBase, n, k, left, right, rightFrom);
}

template void lynDeinterleave8ChInto2ChPerRow<0>(const uint8_t*, int, int, uint8_t*, uint8_t*, int);
template void lynDeinterleave8ChInto2ChPerRow<4>(const uint8_t*, int, int, uint8_t*, uint8_t*, int);

void lynWidenBy128PerRow(const uint8_t* src, int n, int16_t* dst) { ZAZA_LAYOUT_PATH(widenBy128)(src, n, dst); }

void lynNarrowBy128PerRow(const int16_t* src, int n, uint8_t* dst) { ZAZA_LAYOUT_PATH(narrowBy128)(src, n, dst); }

void lynAbsImageGradientX(const unsigned char* src, int n, unsigned char* dst) {
  ZAZA_LAYOUT_PATH(absGradientX)(src, n, dst);
}

void lynAbsDiffPerRow(const uint8_t* a, const uint8_t* b, int n, uint8_t* dst) {
  ZAZA_LAYOUT_PATH(absDiff)(a, b, n, dst);
}

void lynTakeEvenPerRow(const uint8_t* src, int n, uint8_t* dst) { ZAZA_LAYOUT_PATH(takeEven)(src, n, dst); }

void lynDuplicateToPairsPerRow(const uint8_t* src, int n, uint8_t* dst) {
  ZAZA_LAYOUT_PATH(duplicateToPairs)(src, n, dst);
}

template <bool kPairs>
void lynUpsampleMaskPerRow(const uint8_t* src, int srcCols, int factor, int n, uint8_t* dst) {
  // kPairs becomes an ordinary argument here, so each path needs just one function for both forms.
  ZAZA_LAYOUT_PATH(upsampleMask)(src, srcCols, factor, kPairs, n, dst);
}

// The false form writes one byte per output sample, the true form two, so their dst rows need n
// and 2n bytes.
template void lynUpsampleMaskPerRow<false>(const uint8_t*, int, int, int, uint8_t*);
template void lynUpsampleMaskPerRow<true>(const uint8_t*, int, int, int, uint8_t*);

}  // namespace zaza
