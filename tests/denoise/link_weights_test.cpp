// Link weights: the coefficients of the exponent, the fixed-point weight of one
// exponent, the mask scaling, the squaring, and the row operations over views.
#include "denoise/link_weights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "denoise/dt_filter.h"
#include "denoise/link_weight_rows.h"
#include "engine/segment_lut.h"
#include "support/random_bytes.h"

namespace {

using zaza::LinkWeightCoefficients;
using zaza::linkWeightCoefficients;

TEST(LinkWeightCoefficients, KnownSigmasAndIterationCounts) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    int n;
    double sigmaSpatial, sigmaRange;
    int c0, c1;
  } cases[] = {
      {1, 1, 1, 522, 255},
      {2, 2, 10, 292, 58},
      {1, 10, 10, 52, 52},
      {2, 1, 4, 584, 146},
      {3, 1, 1, 598, 255},
      {2, 24, 6, 24, 97},
      {1, 2.0, 2.0, 261, 255},
      // counts outside 1 .. 12 behave as the nearest end
      {0, 10, 10, 52, 52},
      {-3, 10, 10, 52, 52},
      {1000, 1, 8, -1, -1},
      // any sigma gives a defined, clamped coefficient
      {1, inf, inf, 0, 0},
      {1, 0, 0, 65535, 255},
      {1, 1e-9, 1e-9, 65535, 255},
      {1, -1, -1, 0, 0},
      {1, nan, nan, 0, 0},
  };
  for (const auto& c : cases) {
    const LinkWeightCoefficients got = linkWeightCoefficients(c.n, c.sigmaSpatial, c.sigmaRange);
    if (c.c0 < 0) {  // compare with 12 iterations
      const LinkWeightCoefficients twelve = linkWeightCoefficients(12, c.sigmaSpatial, c.sigmaRange);
      EXPECT_EQ(twelve.spatial, got.spatial) << c.n;
      EXPECT_EQ(twelve.range, got.range) << c.n;
      continue;
    }
    EXPECT_EQ(c.c0, got.spatial) << c.n << " " << c.sigmaSpatial;
    EXPECT_EQ(c.c1, got.range) << c.n << " " << c.sigmaRange;
  }
}

// From 12 iterations on, the coefficients no longer change, so capping the count there
// changes no weight.
TEST(LinkWeightCoefficients, TwelveIterationsAndMoreAgree) {
  for (double s : {1.0, 1.7, 4.0, 24.0}) {
    const LinkWeightCoefficients at11 = linkWeightCoefficients(11, s, s);
    const LinkWeightCoefficients at12 = linkWeightCoefficients(12, s, s);
    EXPECT_EQ(at12.spatial, linkWeightCoefficients(13, s, s).spatial);
    EXPECT_EQ(at12.spatial, linkWeightCoefficients(500, s, s).spatial);
    EXPECT_EQ(at12.range, linkWeightCoefficients(500, s, s).range);
    // below 12 the sequence is still (weakly) rising
    EXPECT_LE(at11.spatial, at12.spatial);
  }
}

class LinkWeightRow : public ::testing::Test {
 protected:
  zaza::LynDTFilter filter;  // for its table

  struct Result {
    int weight, expInt, expFrac;
  };
  // One byte through the row kernel.
  Result one(int c0, int c1, int g, int mask = -1) const {
    const uint8_t grad = static_cast<uint8_t>(g);
    const int16_t m = static_cast<int16_t>(mask);
    uint8_t e = 0, f = 0, out = 0;
    zaza::lynCalcLinkWeightsPerRow(&grad, 1, static_cast<uint16_t>(c0), static_cast<uint8_t>(c1),
                                   mask < 0 ? nullptr : &m, filter._lutBase.data(),
                                   reinterpret_cast<const int8_t*>(filter._lutSlope.data()), &e, &f, &out);
    return {out, e, f};
  }
};

// Whole halvings: the table gives 255 at a zero fraction and the rounding shift halves it.
TEST_F(LinkWeightRow, WholeHalvingsOfTheExponent) {
  const int expected[] = {255, 128, 64, 32, 16, 8, 4, 2, 1, 0, 0};
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(expected[k], one(256 * k, 0, 0).weight) << "y = " << 256 * k;
  for (int y = 2304; y <= 65535; y += 97) EXPECT_EQ(0, one(y, 0, 0).weight) << "y = " << y;
}

TEST_F(LinkWeightRow, ExponentCasesWithAndWithoutMask) {
  const struct {
    int c0, c1, g, mask;
    int weight, expInt, expFrac;
  } cases[] = {
      {0, 0, 0, -1, 255, 0, 0},     // no distance, no difference: full link
      {522, 255, 0, 0, 255, 0, 0},  // mask byte 0 smooths across any link
      {522, 255, 255, 0, 255, 0, 0},
      {512, 0, 0, 32640, 65, 1, 254},         // mask byte 255, t = 512: y = 510
      {65535, 0, 0, -1, 0, 255, 255},         // y = 65535: cut
      {522, 255, 255, -1, 0, 255, 255},       // 65547 saturates at 65535; wrapped it would be 11
      {65535, 255, 255, 32640, 0, 127, 127},  // t capped at 32767 before the mask multiply
      {100, 2, 10, 16384, 218, 0, 60},        // half the mask halves the exponent: 120 -> 60
  };
  for (const auto& c : cases) {
    const Result r = one(c.c0, c.c1, c.g, c.mask);
    EXPECT_EQ(c.expInt, r.expInt) << c.c0 << " " << c.c1 << " " << c.g << " " << c.mask;
    EXPECT_EQ(c.expFrac, r.expFrac) << c.c0 << " " << c.c1 << " " << c.g << " " << c.mask;
    EXPECT_EQ(c.weight, r.weight) << c.c0 << " " << c.c1 << " " << c.g << " " << c.mask;
  }
}

// Every exponent from 0 to 65535: the weight stays within 1.5 of 256 * 2^(-y/256) (capped
// at 255: the table is within 1 of its curve entries, which are within 0.5 of the curve)
// and never rises as the exponent grows.
TEST_F(LinkWeightRow, FollowsTheCurveOverEveryExponent) {
  int previous = 255;
  for (int y = 0; y <= 65535; ++y) {
    const int w = one(y, 0, 0).weight;
    const double exact = std::min(255.0, 256.0 * std::exp2(-y / 256.0));
    ASSERT_LE(std::fabs(w - exact), 1.5) << "y = " << y;
    ASSERT_LE(w, previous) << "y = " << y;
    previous = w;
  }
}

TEST(LinkWeightSquaring, ValuesAndRepeatedSquaring) {
  const struct { int in, out; } cases[] = {{255, 254}, {128, 64}, {16, 1}, {15, 1}, {1, 0}, {0, 0}, {200, 156}};
  for (const auto& c : cases) {
    uint8_t w = static_cast<uint8_t>(c.in);
    zaza::lynSquareLinkWeightsPerRow(&w, 1);
    EXPECT_EQ(c.out, w) << c.in;
  }
  // The strongest link is cut after 11 squarings (and not before): later iterations of a
  // long run filter nothing.
  uint8_t w = 255;
  for (int i = 0; i < 10; ++i) zaza::lynSquareLinkWeightsPerRow(&w, 1);
  EXPECT_EQ(4, w);
  zaza::lynSquareLinkWeightsPerRow(&w, 1);
  EXPECT_EQ(0, w);
}

// The operations over views of larger allocations, with a mask ring shorter than the
// image: every byte of a row (one-column images included) against the single-byte
// kernel, row r scaled by ring row r mod period, and nothing outside the view written.
TEST_F(LinkWeightRow, OperationsOverViewsAndTheRingPeriod) {
  for (int cols : {1, 7, 40}) {
    const int rows = 11, period = 4;
    cv::Mat whole(rows + 3, cols + 5, CV_8UC(8));
    whole.reshape(1).setTo(77);
    cv::Mat grad = whole(cv::Rect(2, 1, cols, rows));
    const std::vector<unsigned char> bytes = zaza_test::randomBytes(static_cast<size_t>(rows) * cols * 8, 5u + cols);
    for (int y = 0; y < rows; ++y) std::copy_n(bytes.data() + y * cols * 8, cols * 8, grad.ptr(y));
    const cv::Mat before = grad.clone();

    cv::Mat ringWhole(period + 2, cols + 3, CV_16SC(8));
    cv::Mat ring = ringWhole(cv::Rect(0, 0, cols, period));
    const std::vector<unsigned char> maskBytes = zaza_test::randomBytes(static_cast<size_t>(period) * cols * 8, 9u);
    for (int y = 0; y < period; ++y) {
      for (int i = 0; i < cols * 8; ++i)
        ring.ptr<int16_t>(y)[i] = static_cast<int16_t>(maskBytes[y * cols * 8 + i] << 7);
    }

    for (bool masked : {false, true}) {
      grad = whole(cv::Rect(2, 1, cols, rows));
      before.copyTo(grad);
      const cv::Mat wholeBefore = whole.clone();
      zaza::RowOpCalcWeight op(grad, filter._lutBase, filter._lutSlope, 1, 3.0, 12.0, grad, masked ? ring : cv::Mat(),
                               period);
      ASSERT_EQ(grad.data, op._alphaWtImg.data);  // in place, no new image
      EXPECT_EQ(static_cast<unsigned>(rows), op._numRows);
      const LinkWeightCoefficients c = linkWeightCoefficients(1, 3.0, 12.0);
      for (unsigned r = 0; r < static_cast<unsigned>(rows); ++r) op.perform(r);
      for (int y = 0; y < rows; ++y) {
        for (int i = 0; i < cols * 8; ++i) {
          const int m = masked ? ring.ptr<int16_t>(y % period)[i] : -1;
          ASSERT_EQ(one(c.spatial, c.range, before.ptr(y)[i], m).weight, grad.ptr(y)[i])
              << cols << " " << masked << " " << y << " " << i;
        }
      }
      cv::Mat outside = whole.clone();
      grad.reshape(1).setTo(0);
      wholeBefore(cv::Rect(2, 1, cols, rows)).copyTo(outside(cv::Rect(2, 1, cols, rows)));
      EXPECT_EQ(0, cv::norm(outside, wholeBefore, cv::NORM_INF));
    }

    // Squaring over the same view.
    cv::Mat sq = grad.clone();
    zaza::RowOpSquareAlphaMask square(grad, 0);
    for (unsigned r = 0; r < static_cast<unsigned>(rows); ++r) square.perform(r);
    for (int y = 0; y < rows; ++y) {
      for (int i = 0; i < cols * 8; ++i) {
        const int w = sq.ptr(y)[i];
        ASSERT_EQ((w * w + 128) >> 8, grad.ptr(y)[i]);
      }
    }
  }
}

// An output that is not the gradient's size and type is made so; one that is, is kept.
TEST_F(LinkWeightRow, OutputIsCreatedOnlyWhenItDiffers) {
  cv::Mat grad(5, 6, CV_8UC(8));
  grad.reshape(1).setTo(3);
  cv::Mat out(5, 6, CV_8UC(8));
  const uchar* kept = out.data;
  zaza::RowOpCalcWeight same(grad, filter._lutBase, filter._lutSlope, 1, 1.0, 1.0, out, cv::Mat(), 128);
  EXPECT_EQ(kept, out.data);
  cv::Mat other(5, 6, CV_8UC1);
  zaza::RowOpCalcWeight made(grad, filter._lutBase, filter._lutSlope, 1, 1.0, 1.0, other, cv::Mat(), 128);
  EXPECT_EQ(CV_8UC(8), other.type());
  EXPECT_EQ(cv::Size(6, 5), other.size());
  EXPECT_EQ(other.data, made._alphaWtImg.data);
}

}  // namespace
