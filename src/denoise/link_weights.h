// Row operations that turn the eight-lane guide differences into link weights in place,
// and that square the weights before each further iteration of the filter.
//
// RowOpCalcWeight: row r of the difference image becomes row r of the weight image
// (lynCalcLinkWeightsPerRow), optionally scaled by the mask ring's row r mod maskPeriod,
// which holds tile row r's mask (bytes * 128) in the same layout. (rows, 8, 0). In
// checked builds a ring row that no longer holds tile row r throws std::logic_error
// (the mask operation's tags, see mask_ring_tags.h).
// RowOpSquareAlphaMask: row r of a weight image squared in place. (rows, 8, lag).
#pragma once

#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "engine/row_operation.h"
#include "engine/row_ring.h"

namespace zaza {

// Iterations of the filter are capped here: from 12 on the coefficients no longer
// change, and a weight squared 11 times is 0 whatever it was.
constexpr int kMaxFilterIterations = 12;

struct LinkWeightCoefficients {
  uint16_t spatial;  // c0: the exponent of one pixel's distance
  uint8_t range;     // c1: the exponent per level of guide difference
};

// c0 and c1 of the domain transform's recursive filter for `iterations` iterations,
// whose first iteration uses sigmaH = sigmaSpatial * sqrt(3) * 2^(n-1) / sqrt(4^n - 1).
// Counts are taken as min(max(n, 1), 12): from 12 on the single-precision ratio no
// longer changes, and 2^(2n) would overflow for large n. Each coefficient is rounded
// to the nearest integer (ties to even) and clamped to its range before conversion,
// so any sigma, infinite or not a number included, gives a defined result.
LinkWeightCoefficients linkWeightCoefficients(int iterations, double sigmaSpatial, double sigmaRange);

class RowOpCalcWeight : public RowOperationBase {
 public:
  // grad and out are CV_8UC8 (usually the same image); mask is the mask ring (CV_16SC8,
  // at least grad's columns) or empty for weights without a mask. The table is the
  // filter object's and must outlive the operation.
  RowOpCalcWeight(const cv::Mat& grad, const std::vector<unsigned char>& lutBase,
                  const std::vector<signed char>& lutSlope, int iterations, double sigmaSpatial, double sigmaRange,
                  cv::Mat& out, const cv::Mat& mask, int maskPeriod);

  void perform(unsigned int row) override;

  cv::Mat _gradImg;
  cv::Mat _maskImg;
  cv::Mat _alphaWtImg;
  const std::vector<unsigned char>& _lutBase;
  const std::vector<signed char>& _lutSlope;
  RowRing _expIntRing;   // y >> 8 of each lane's exponent, row r & 7
  RowRing _expFracRing;  // y & 255, row r & 7
  uint16_t _spatialCoef;
  uint8_t _rangeCoef;
  int _maskPeriod;
  bool _hasMask;
  // The tile row each ring row holds, when the ring's mask operation records it.
  std::shared_ptr<const RowRing> _maskTags;
};

class RowOpSquareAlphaMask : public RowOperationBase {
 public:
  RowOpSquareAlphaMask(cv::Mat& weights, int rowLag);

  void perform(unsigned int row) override;

  cv::Mat _alphaWt;
  int _channels;
};

}  // namespace zaza
