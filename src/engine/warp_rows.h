// Row kernels of the NV21 perspective warp. The homography h0..h8 (row by row) maps
// destination coordinates to source coordinates; luma is sampled bilinearly in steps
// of 1/256 with weights that add up to one, rounded to nearest, chroma pairs by
// nearest neighbour. Outside the source: luma 0, chroma (128, 128).
//
// Columns are computed in groups of four whose reciprocal of the denominator comes from
// the AArch64 reciprocal estimate refined by Newton-Raphson steps (three for a row's
// first group, then one per group seeded by the group four columns to the left); the
// columns before the first group (luma: up to the next 4-byte aligned output) and after
// the last one use exact division. Rows too narrow for a group are done column by column.
#pragma once

#include <cmath>
#include <cstdint>

namespace zaza {

// Warps one luma row: source plane, its width W, height H and stride; the homography;
// the destination width and row index y; the destination row. Returns dstWidth.
unsigned int lyn1ChannelWarpPerspectiveBLu8LimYawPerRow(const unsigned char* src, unsigned int srcWidth,
                                                        unsigned int srcHeight, unsigned int srcStride, const float* h,
                                                        unsigned int dstWidth, unsigned int y, unsigned char* dst);

// Columns x0 .. x1 - 1 of one luma row with exact division; d, e, f are the row's
// constant terms h1*y + h2, h4*y + h5, h7*y + h8. Returns x1, or x0 when x0 >= x1.
int lyn1ChannelWarpPerspectiveBLu8Common(const unsigned char* src, float h0, float h3, float h6, float d, float e,
                                         float f, int x0, int x1, int srcWidth, int srcHeight, int srcStride,
                                         unsigned char* dst);

// Warps one chroma row of interleaved V,U pairs: source plane, its pair count, row count
// and stride; the chroma homography; the destination pair count and row index r; the
// destination row. Returns dstPairs.
unsigned int lyn2ChannelWarpPerspectiveNNu8PerRow(const unsigned char* src, unsigned int srcPairs, unsigned int srcRows,
                                                  unsigned int srcStride, const float* h, unsigned int dstPairs,
                                                  unsigned int r, unsigned char* dst);

namespace warp_detail {

// A row's constant terms h1*r + h2, h4*r + h5, h7*r + h8, each one fused multiply-add.
struct RowTerms {
  float d, e, f;
};
inline RowTerms rowTerms(const float* h, unsigned int row) {
  const float rf = static_cast<float>(row);
  return {std::fma(h[1], rf, h[2]), std::fma(h[4], rf, h[5]), std::fma(h[7], rf, h[8])};
}

// Luma columns before the first 4-byte aligned output, never more than the row holds.
inline unsigned int lumaPrefix(const unsigned char* dst, unsigned int dstWidth) {
  const unsigned int prefix = static_cast<unsigned int>((4 - reinterpret_cast<uintptr_t>(dst) % 4) % 4);
  return prefix < dstWidth ? prefix : dstWidth;
}

// The scalar definitions of the two row kernels, which the vector paths reproduce.
unsigned int lumaRowReference(const unsigned char* src, unsigned int srcWidth, unsigned int srcHeight,
                              unsigned int srcStride, const float* h, unsigned int dstWidth, unsigned int y,
                              unsigned char* dst);
unsigned int chromaRowReference(const unsigned char* src, unsigned int srcPairs, unsigned int srcRows,
                                unsigned int srcStride, const float* h, unsigned int dstPairs, unsigned int r,
                                unsigned char* dst);

// Pairs x0 .. x1 - 1 of one chroma row with exact division; d, e, f as for luma.
void chromaPairsCommon(const unsigned char* src, unsigned int srcPairs, unsigned int srcRows, unsigned int srcStride,
                       const float* h, float d, float e, float f, unsigned int x0, unsigned int x1, unsigned char* dst);

#if defined(__AVX2__) && defined(__FMA__)
#define ZAZA_WARP_AVX2 1
unsigned int lumaRowAvx2(const unsigned char* src, unsigned int srcWidth, unsigned int srcHeight,
                         unsigned int srcStride, const float* h, unsigned int dstWidth, unsigned int y,
                         unsigned char* dst);
unsigned int chromaRowAvx2(const unsigned char* src, unsigned int srcPairs, unsigned int srcRows,
                           unsigned int srcStride, const float* h, unsigned int dstPairs, unsigned int r,
                           unsigned char* dst);
#endif

#if defined(__aarch64__)
#define ZAZA_WARP_NEON 1
unsigned int lumaRowNeon(const unsigned char* src, unsigned int srcWidth, unsigned int srcHeight,
                         unsigned int srcStride, const float* h, unsigned int dstWidth, unsigned int y,
                         unsigned char* dst);
unsigned int chromaRowNeon(const unsigned char* src, unsigned int srcPairs, unsigned int srcRows,
                           unsigned int srcStride, const float* h, unsigned int dstPairs, unsigned int r,
                           unsigned char* dst);
#endif

}  // namespace warp_detail
}  // namespace zaza
