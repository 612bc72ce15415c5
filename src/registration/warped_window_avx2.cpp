// AVX2 path of the warped tracker's window samples: four samples a step in double
// precision, each with the operations of the scalar definition in the same order (no
// contraction; the one fused multiply-add per bilinear term as defined), the four
// neighbours gathered, and the nearest, bilinear and edge cases chosen per
// lane by masks instead of branches.
#include "registration/warped_window.h"

#if defined(ZAZA_WARPED_WINDOW_AVX2)

#include <immintrin.h>

namespace zaza {
namespace warped_window_detail {
namespace {

// Rounding half away from zero, lane by lane, as roundHalfAway.
inline __m256d roundHalfAway4(__m256d v) {
  const __m256d t = _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d away = _mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_sub_pd(v, t)), _mm256_set1_pd(0.5), _CMP_GE_OQ);
  const __m256d step = _mm256_or_pd(_mm256_and_pd(v, sign), _mm256_set1_pd(1.0));
  return _mm256_blendv_pd(t, _mm256_add_pd(t, step), away);
}

inline __m128 roundHalfAway4(__m128 v) {
  const __m128 t = _mm_round_ps(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 away = _mm_cmp_ps(_mm_andnot_ps(sign, _mm_sub_ps(v, t)), _mm_set1_ps(0.5f), _CMP_GE_OQ);
  const __m128 step = _mm_or_ps(_mm_and_ps(v, sign), _mm_set1_ps(1.0f));
  return _mm_blendv_ps(t, _mm_add_ps(t, step), away);
}

// float(fma(weight, pixel, double(value))): one bilinear term.
inline __m128 addTerm(__m128 value, __m256d weight, __m256d pixel) {
  return _mm256_cvtpd_ps(_mm256_fmadd_pd(weight, pixel, _mm256_cvtps_pd(value)));
}

inline __m256d isFinite(__m256d v) {
  return _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), v), _mm256_set1_pd(__builtin_inf()), _CMP_LT_OQ);
}

// The bytes at four offsets into the plane: a gather of four bytes from min(offset,
// last - 3) per lane, the wanted byte shifted down, so that no load leaves the plane
// (last is the offset of its last byte, at least 3).
inline __m128i pixels(const uint8_t* data, __m128i offsets, __m128i lastLoad) {
  const __m128i start = _mm_min_epi32(offsets, lastLoad);
  const __m128i shift = _mm_slli_epi32(_mm_sub_epi32(offsets, start), 3);
  const __m128i word =
      _mm_mask_i32gather_epi32(_mm_setzero_si128(), reinterpret_cast<const int*>(data), start, _mm_set1_epi32(-1), 1);
  return _mm_and_si128(_mm_srlv_epi32(word, shift), _mm_set1_epi32(0xFF));
}

}  // namespace

bool sampleWindowAvx2(const Plane& B, const double* H, const double* X, const double* Y, int n, uint8_t* value,
                      float* mapX, float* mapY) {
  // Offsets into B are int32 lanes, and a gather reads four bytes.
  const double lastByte = static_cast<double>(B.step) * (B.rows - 1) + (B.cols - 1);
  if (B.cols < 1 || B.rows < 1 || lastByte < 3.0 || lastByte >= 2147483647.0) {
    return sampleWindowReference(B, H, X, Y, n, value, mapX, mapY);
  }
  const __m128i lastLoad = _mm_set1_epi32(static_cast<int>(lastByte) - 3);
  __m256d h[9];
  for (int k = 0; k < 9; ++k) h[k] = _mm256_set1_pd(H[k]);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d lastX = _mm256_set1_pd(static_cast<double>(B.cols - 1));
  const __m256d lastY = _mm256_set1_pd(static_cast<double>(B.rows - 1));
  const __m128i lastCol = _mm_set1_epi32(B.cols - 1), lastRow = _mm_set1_epi32(B.rows - 1);
  const __m128i one = _mm_set1_epi32(1), izero = _mm_setzero_si128();
  const __m128i step = _mm_set1_epi32(static_cast<int>(B.step));

  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d x4 = _mm256_loadu_pd(X + i), y4 = _mm256_loadu_pd(Y + i);
    const __m256d w = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(h[6], x4), _mm256_mul_pd(h[7], y4)), h[8]);
    const __m256d xp =
        _mm256_div_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(h[0], x4), _mm256_mul_pd(h[1], y4)), h[2]), w);
    const __m256d yp =
        _mm256_div_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(h[3], x4), _mm256_mul_pd(h[4], y4)), h[5]), w);
    if (_mm256_movemask_pd(_mm256_and_pd(isFinite(xp), isFinite(yp))) != 0xF) return false;
    // std::max(std::min(p, last), 0.0), operand for operand.
    const __m256d x = _mm256_max_pd(zero, _mm256_min_pd(lastX, xp));
    const __m256d y = _mm256_max_pd(zero, _mm256_min_pd(lastY, yp));
    const __m256d rx = roundHalfAway4(x), ry = roundHalfAway4(y);
    _mm_storeu_ps(mapX + i, _mm256_cvtpd_ps(rx));
    _mm_storeu_ps(mapY + i, _mm256_cvtpd_ps(ry));

    const __m128i fx = _mm256_cvttpd_epi32(_mm256_floor_pd(x)), fy = _mm256_cvttpd_epi32(_mm256_floor_pd(y));
    const __m128i x0 = _mm_min_epi32(_mm_max_epi32(fx, izero), lastCol);
    const __m128i x1 = _mm_min_epi32(_mm_max_epi32(_mm_add_epi32(fx, one), izero), lastCol);
    const __m128i y0 = _mm_min_epi32(_mm_max_epi32(fy, izero), lastRow);
    const __m128i y1 = _mm_min_epi32(_mm_max_epi32(_mm_add_epi32(fy, one), izero), lastRow);
    const __m128i row0 = _mm_mullo_epi32(y0, step), row1 = _mm_mullo_epi32(y1, step);
    const __m128i p00 = pixels(B.data, _mm_add_epi32(row0, x0), lastLoad);
    const __m128i p01 = pixels(B.data, _mm_add_epi32(row0, x1), lastLoad);
    const __m128i p10 = pixels(B.data, _mm_add_epi32(row1, x0), lastLoad);
    const __m128i p11 = pixels(B.data, _mm_add_epi32(row1, x1), lastLoad);
    const __m256d b00 = _mm256_cvtepi32_pd(p00), b01 = _mm256_cvtepi32_pd(p01);
    const __m256d b10 = _mm256_cvtepi32_pd(p10), b11 = _mm256_cvtepi32_pd(p11);
    const __m128i nx = _mm256_cvttpd_epi32(rx), ny = _mm256_cvttpd_epi32(ry);
    const __m128 nearest = _mm_cvtepi32_ps(pixels(B.data, _mm_add_epi32(_mm_mullo_epi32(ny, step), nx), lastLoad));

    // Activity: the sum of the four edge differences of the neighbourhood.
    const __m256d activity =
        _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(b11, b01)),
                                                  _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(b00, b01))),
                                    _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(b00, b10))),
                      _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(b11, b10)));
    const __m128 busy = _mm256_cvtpd_ps(_mm256_cmp_pd(activity, _mm256_set1_pd(51.0), _CMP_GE_OQ));

    const __m256d x0d = _mm256_cvtepi32_pd(x0), x1d = _mm256_cvtepi32_pd(x1);
    const __m256d y0d = _mm256_cvtepi32_pd(y0), y1d = _mm256_cvtepi32_pd(y1);
    const __m256d ax = _mm256_sub_pd(x1d, x), bx = _mm256_sub_pd(x, x0d);
    const __m256d ay = _mm256_sub_pd(y1d, y), by = _mm256_sub_pd(y, y0d);
    const __m128 none = _mm_setzero_ps();
    // Inside B: four terms; in its last column: along y; in its last row: along x.
    __m128 inner = addTerm(none, _mm256_mul_pd(ax, ay), b00);
    inner = addTerm(inner, _mm256_mul_pd(bx, ay), b01);
    inner = addTerm(inner, _mm256_mul_pd(ax, by), b10);
    inner = addTerm(inner, _mm256_mul_pd(bx, by), b11);
    const __m128 lastColumn = _mm_castsi128_ps(_mm_cmpeq_epi32(x0, x1));
    const __m128 lastRowMask = _mm_castsi128_ps(_mm_cmpeq_epi32(y0, y1));
    __m128 v = inner;
    if (_mm_movemask_ps(_mm_or_ps(lastColumn, lastRowMask)) != 0) {  // only at B's last column or row
      const __m128 alongY = addTerm(addTerm(none, ay, b00), by, b10);
      const __m128 alongX = addTerm(addTerm(none, ax, b00), bx, b01);
      v = _mm_blendv_ps(v, alongX, lastRowMask);
      v = _mm_blendv_ps(v, alongY, lastColumn);
      v = _mm_blendv_ps(v, _mm256_cvtpd_ps(b00), _mm_and_ps(lastColumn, lastRowMask));
    }
    v = _mm_blendv_ps(v, nearest, busy);
    const __m128i bytes = _mm_cvttps_epi32(roundHalfAway4(v));
    const __m128i packed = _mm_packus_epi16(_mm_packus_epi32(bytes, bytes), bytes);
    const int32_t word = _mm_cvtsi128_si32(packed);
    __builtin_memcpy(value + i, &word, sizeof word);
  }
  return sampleWindowReference(B, H, X + i, Y + i, n - i, value + i, mapX + i, mapY + i);
}

}  // namespace warped_window_detail
}  // namespace zaza

#endif  // ZAZA_WARPED_WINDOW_AVX2
