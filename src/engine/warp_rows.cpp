// Scalar definitions of the warp's row kernels, and the dispatch to the vector paths.
#include "engine/warp_rows.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/arm_reciprocal.h"
#include "engine/saturate.h"

namespace zaza {
namespace {

// One bilinear luma sample at source position (X, Y). wLimit and hLimit are W - 1 and
// H - 1 (0 for an empty plane): the last column and row never serve as the upper-left
// sample. The fractions fx, fy are in 1/256: each row pair is blended horizontally
// with the weights 256 - fx and fx, rounded to nearest, then the two results
// vertically with 256 - fy and fy, rounded again. The weights add up to one, so an
// integer position gives its source byte and a flat area stays flat; every
// intermediate fits 16 bits (at most 255 * 256 + 128).
inline unsigned char lumaSample(const unsigned char* src, uint32_t wLimit, uint32_t hLimit, size_t stride, float X,
                                float Y) {
  const int32_t xi = truncToInt32(X);
  const int32_t yi = truncToInt32(Y);
  if (static_cast<uint32_t>(xi) >= wLimit || static_cast<uint32_t>(yi) >= hLimit) return 0;
  const uint32_t fx = truncToUint32(X * 256.0f) & 255u;
  const uint32_t fy = truncToUint32(Y * 256.0f) & 255u;
  const unsigned char* p = src + static_cast<size_t>(yi) * stride + static_cast<size_t>(xi);
  const uint32_t top = (p[0] * (256 - fx) + p[1] * fx + 128) >> 8;
  const uint32_t bottom = (p[stride] * (256 - fx) + p[stride + 1] * fx + 128) >> 8;
  return static_cast<unsigned char>((top * (256 - fy) + bottom * fy + 128) >> 8);
}

// One chroma pair at source position (X', Y'), already shifted by a half for rounding.
inline void chromaSample(const unsigned char* src, uint32_t pairs, uint32_t rows, size_t stride, float X, float Y,
                         unsigned char* out) {
  const int32_t xi = truncToInt32(X);
  const int32_t yi = truncToInt32(Y);
  if (static_cast<uint32_t>(xi) >= pairs || static_cast<uint32_t>(yi) >= rows) {
    out[0] = 128;
    out[1] = 128;
    return;
  }
  const unsigned char* p = src + static_cast<size_t>(yi) * stride + 2 * static_cast<size_t>(xi);
  out[0] = p[0];
  out[1] = p[1];
}

inline uint32_t limitOf(unsigned int size) { return size > 0 ? size - 1 : 0; }

// The reciprocals of one group of four denominators: the estimate refined three times
// for a row's first group, else one refinement of the previous group's values.
inline void groupReciprocals(const float q[4], bool first, float w[4]) {
  for (int k = 0; k < 4; ++k) {
    if (first) {
      w[k] = armRecipEstimate(q[k]);
      for (int step = 0; step < 3; ++step) w[k] = armRecipRefine(w[k], q[k]);
    } else {
      w[k] = armRecipRefine(w[k], q[k]);
    }
  }
}

}  // namespace

int lyn1ChannelWarpPerspectiveBLu8Common(const unsigned char* src, float h0, float h3, float h6, float d, float e,
                                         float f, int x0, int x1, int srcWidth, int srcHeight, int srcStride,
                                         unsigned char* dst) {
  if (x0 >= x1) return x0;
  const uint32_t wLimit = limitOf(static_cast<unsigned int>(srcWidth));
  const uint32_t hLimit = limitOf(static_cast<unsigned int>(srcHeight));
  const size_t stride = static_cast<unsigned int>(srcStride);
  for (int x = x0; x < x1; ++x) {
    const float xf = static_cast<float>(x);
    const float q = std::fma(h6, xf, f);
    const float w = 1.0f / q;
    const float X = std::fma(h0, xf, d) * w;
    const float Y = std::fma(h3, xf, e) * w;
    dst[x] = lumaSample(src, wLimit, hLimit, stride, X, Y);
  }
  return x1;
}

namespace warp_detail {

void chromaPairsCommon(const unsigned char* src, unsigned int srcPairs, unsigned int srcRows, unsigned int srcStride,
                       const float* h, float d, float e, float f, unsigned int x0, unsigned int x1,
                       unsigned char* dst) {
  for (unsigned int x = x0; x < x1; ++x) {
    const float xf = static_cast<float>(x);
    const float w = 1.0f / std::fma(h[6], xf, f);
    const float X = std::fma(std::fma(h[0], xf, d), w, 0.5f);
    const float Y = std::fma(std::fma(h[3], xf, e), w, 0.5f);
    chromaSample(src, srcPairs, srcRows, srcStride, X, Y, dst + 2 * static_cast<size_t>(x));
  }
}

unsigned int lumaRowReference(const unsigned char* src, unsigned int srcWidth, unsigned int srcHeight,
                              unsigned int srcStride, const float* h, unsigned int dstWidth, unsigned int y,
                              unsigned char* dst) {
  const RowTerms terms = rowTerms(h, y);
  const float d = terms.d, e = terms.e, f = terms.f;
  const int W = static_cast<int>(srcWidth), H = static_cast<int>(srcHeight), S = static_cast<int>(srcStride);

  const unsigned int prefix = lumaPrefix(dst, dstWidth);
  lyn1ChannelWarpPerspectiveBLu8Common(src, h[0], h[3], h[6], d, e, f, 0, static_cast<int>(prefix), W, H, S, dst);

  const uint32_t wLimit = limitOf(srcWidth), hLimit = limitOf(srcHeight);
  float w[4];
  unsigned int x = prefix;
  for (bool first = true; x + 4 <= dstWidth; x += 4, first = false) {
    float xf[4], q[4];
    for (int k = 0; k < 4; ++k) {
      xf[k] = static_cast<float>(x + k);
      q[k] = std::fma(h[6], xf[k], f);
    }
    groupReciprocals(q, first, w);
    for (int k = 0; k < 4; ++k) {
      const float X = std::fma(h[0], xf[k], d) * w[k];
      const float Y = std::fma(h[3], xf[k], e) * w[k];
      dst[x + k] = lumaSample(src, wLimit, hLimit, srcStride, X, Y);
    }
  }

  lyn1ChannelWarpPerspectiveBLu8Common(src, h[0], h[3], h[6], d, e, f, static_cast<int>(x), static_cast<int>(dstWidth),
                                       W, H, S, dst);
  return dstWidth;
}

unsigned int chromaRowReference(const unsigned char* src, unsigned int srcPairs, unsigned int srcRows,
                                unsigned int srcStride, const float* h, unsigned int dstPairs, unsigned int r,
                                unsigned char* dst) {
  const RowTerms terms = rowTerms(h, r);
  const float d = terms.d, e = terms.e, f = terms.f;

  float w[4];
  unsigned int x = 0;
  for (bool first = true; x + 4 <= dstPairs; x += 4, first = false) {
    float xf[4], q[4];
    for (int k = 0; k < 4; ++k) {
      xf[k] = static_cast<float>(x + k);
      q[k] = std::fma(h[6], xf[k], f);
    }
    groupReciprocals(q, first, w);
    for (int k = 0; k < 4; ++k) {
      const float X = std::fma(std::fma(h[0], xf[k], d), w[k], 0.5f);
      const float Y = std::fma(std::fma(h[3], xf[k], e), w[k], 0.5f);
      chromaSample(src, srcPairs, srcRows, srcStride, X, Y, dst + 2 * static_cast<size_t>(x + k));
    }
  }
  chromaPairsCommon(src, srcPairs, srcRows, srcStride, h, d, e, f, x, dstPairs, dst);
  return dstPairs;
}

}  // namespace warp_detail

unsigned int lyn1ChannelWarpPerspectiveBLu8LimYawPerRow(const unsigned char* src, unsigned int srcWidth,
                                                        unsigned int srcHeight, unsigned int srcStride, const float* h,
                                                        unsigned int dstWidth, unsigned int y, unsigned char* dst) {
#if defined(ZAZA_WARP_AVX2)
  return warp_detail::lumaRowAvx2(src, srcWidth, srcHeight, srcStride, h, dstWidth, y, dst);
#elif defined(ZAZA_WARP_NEON)
  return warp_detail::lumaRowNeon(src, srcWidth, srcHeight, srcStride, h, dstWidth, y, dst);
#else
  return warp_detail::lumaRowReference(src, srcWidth, srcHeight, srcStride, h, dstWidth, y, dst);
#endif
}

unsigned int lyn2ChannelWarpPerspectiveNNu8PerRow(const unsigned char* src, unsigned int srcPairs, unsigned int srcRows,
                                                  unsigned int srcStride, const float* h, unsigned int dstPairs,
                                                  unsigned int r, unsigned char* dst) {
#if defined(ZAZA_WARP_AVX2)
  return warp_detail::chromaRowAvx2(src, srcPairs, srcRows, srcStride, h, dstPairs, r, dst);
#elif defined(ZAZA_WARP_NEON)
  return warp_detail::chromaRowNeon(src, srcPairs, srcRows, srcStride, h, dstPairs, r, dst);
#else
  return warp_detail::chromaRowReference(src, srcPairs, srcRows, srcStride, h, dstPairs, r, dst);
#endif
}

}  // namespace zaza
