/*
 * Turns rows of guide differences into link weights and squares those weights for later
 * iterations. The constructor reduces the iteration count and the two sigmas to integer
 * coefficients once, so each row needs integer arithmetic only. A row then passes through two
 * 8-row scratch rings, high and low byte of the exponent, before the weight is written. Images are
 * held as cv::Mat headers that share pixels, which is what lets both operations work in place.
 */
#include "denoise/link_weights.h"

#include <algorithm>
#include <cmath>

#include "denoise/filter_chain.h"
#include "denoise/link_weight_rows.h"
#include "denoise/mask_ring_tags.h"

namespace zaza {

namespace {

// rint(value / sigma * 256), clamped in double precision to [0, hi] (NaN to 0).
int roundedCoefficient(double v, double sigma, double hi) {
  // A sigma of 0 with a positive v gives infinity, which the clamp turns into hi.
  const double c = std::rint(v / sigma * 256.0);
  return static_cast<int>(std::fmin(std::fmax(c, 0.0), hi));
}

}  // namespace

LinkWeightCoefficients linkWeightCoefficients(int iterations, double sigmaSpatial, double sigmaRange) {
  const int n = std::min(std::max(iterations, 1), kMaxFilterIterations);
  // sqrt(3) and -sqrt(2) as single-precision constants; r and the quotient in single
  // precision, the rest in double.
  const double r = std::ldexp(1.0, n - 1) * static_cast<double>(1.7320508f) / std::sqrt(std::exp2(2.0 * n) - 1.0);
  // For n = 1, r is about 1 and v about 2.04; sigmaSpatial = 10 then gives rint(52.2) = 52.
  // Dividing by ln 2 makes it a base-2 exponent in 1/256 steps, so its high byte can serve as a
  // shift count.
  const float q = -1.4142135f / static_cast<float>(r);
  const double v = static_cast<double>(std::fabs(q)) / 0.6931471805599453;
  LinkWeightCoefficients c;
  c.spatial = static_cast<uint16_t>(roundedCoefficient(v, sigmaSpatial, 65535.0));
  c.range = static_cast<uint8_t>(roundedCoefficient(v, sigmaRange, 255.0));
  return c;
}

RowOpCalcWeight::RowOpCalcWeight(const cv::Mat& grad, const std::vector<unsigned char>& lutBase,
                                 const std::vector<signed char>& lutSlope, int iterations, double sigmaSpatial,
                                 double sigmaRange, cv::Mat& out, const cv::Mat& mask, int maskPeriod)
    : RowOperationBase(static_cast<unsigned int>(std::max(grad.rows, 0)), 8, 0),
      _gradImg(grad),
      _maskImg(mask),
      _lutBase(lutBase),
      _lutSlope(lutSlope),
      _expIntRing(8, grad.cols, CV_8UC(8)),
      _expFracRing(8, grad.cols, CV_8UC(8)),
      _maskPeriod(maskPeriod),
      _hasMask(holdsPixels(mask)),
      _maskTags(_hasMask ? maskRingTags(mask) : nullptr) {
  // An image that already fits keeps its buffer, so passing grad as out stays in place.
  if (out.dims > 2 || out.rows != grad.rows || out.cols != grad.cols || out.type() != CV_8UC(8) ||
      out.data == nullptr) {
    out.create(grad.rows, grad.cols, CV_8UC(8));
  }
  _alphaWtImg = out;
  const LinkWeightCoefficients c = linkWeightCoefficients(iterations, sigmaSpatial, sigmaRange);
  _spatialCoef = c.spatial;
  _rangeCoef = c.range;
}

void RowOpCalcWeight::perform(unsigned int row) {
  const unsigned int n = static_cast<unsigned int>(_gradImg.cols * _gradImg.channels());
  if (n == 0) return;
  const int16_t* mask = nullptr;
  if (_maskTags) {
    mask = _maskTags->load<int16_t>(row);
  } else if (_hasMask) {
    // The period must not be 0 here. With a period of 16, tile row 18 reads ring row 2.
    mask = _maskImg.ptr<int16_t>(static_cast<int>(row % static_cast<unsigned int>(_maskPeriod)));
  }
  lynCalcLinkWeightsPerRow(_gradImg.ptr<uint8_t>(static_cast<int>(row)), n, _spatialCoef, _rangeCoef, mask,
                           _lutBase.data(), reinterpret_cast<const int8_t*>(_lutSlope.data()), _expIntRing.store(row),
                           _expFracRing.store(row), _alphaWtImg.ptr<uint8_t>(static_cast<int>(row)));
}

RowOpSquareAlphaMask::RowOpSquareAlphaMask(cv::Mat& weights, int rowLag)
    : RowOperationBase(static_cast<unsigned int>(std::max(weights.rows, 0)), 8, rowLag),
      _alphaWt(weights),
      _channels(weights.channels()) {}

// Run this once per row and iteration, since a second run squares again. The rounding (w * w +
// 128) >> 8 takes 255 to 254, 128 to 64, and 11 or less to 0.
void RowOpSquareAlphaMask::perform(unsigned int row) {
  const unsigned int n = static_cast<unsigned int>(_alphaWt.cols * _channels);
  if (n == 0) return;
  lynSquareLinkWeightsPerRow(_alphaWt.ptr<uint8_t>(static_cast<int>(row)), n);
}

}  // namespace zaza
