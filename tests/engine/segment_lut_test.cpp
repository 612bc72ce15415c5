// Segment lookup tables: how a curve becomes 32 start values and slopes, and how
// lynLUT8ApproxPerRow evaluates them over a row.
#include "engine/segment_lut.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/segment_lut_vector_check.h"
#include "support/guarded_buffer.h"

namespace {

using zaza_test::GuardedRow;

struct Table {
  unsigned char base[32];
  signed char slope[32];
};

Table build(const unsigned char* curve) {
  Table t;
  zaza::buildSegmentLUT(curve, t.base, t.slope);
  return t;
}

Table randomTable(std::mt19937& rng) {
  Table t;
  zaza_test::randomSegmentTable(rng, t.base, t.slope);
  return t;
}

// Maps one byte through the table the long way, so that the kernel's own helpers are
// not the reference.
unsigned char expected(const Table& t, unsigned char s) {
  const int k = s / 8, j = s % 8;
  const int sum = 8 * t.base[k] + t.slope[k] * j + 4;
  const int v = sum >= 0 ? sum / 8 : -((-sum + 7) / 8);  // floor(sum / 8)
  return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

TEST(SegmentLut, IdentityCurveHasStarts8kSlopes8AndEvaluatesExactly) {
  unsigned char curve[256];
  for (int i = 0; i < 256; ++i) curve[i] = static_cast<unsigned char>(i);
  const Table t = build(curve);
  for (int k = 0; k < 32; ++k) {
    EXPECT_EQ(8 * k, t.base[k]) << k;
    EXPECT_EQ(8, t.slope[k]) << k;
  }
  unsigned char out[256];
  zaza::lynLUT8ApproxPerRow(curve, 256, t.base, t.slope, out);
  EXPECT_EQ(0, std::memcmp(curve, out, 256));
}

TEST(SegmentLut, ConstantCurveHasSlopesZero) {
  for (int c : {0, 1, 128, 255}) {
    std::vector<unsigned char> curve(256, static_cast<unsigned char>(c));
    const Table t = build(curve.data());
    for (int k = 0; k < 32; ++k) {
      EXPECT_EQ(c, t.base[k]) << c;
      EXPECT_EQ(0, t.slope[k]) << c;
    }
  }
}

// The slope is the rise over the segment times 8/7, rounded half away from zero and
// saturated to -128 .. 127; it reads only the segment's first and last value.
TEST(SegmentLut, SlopeIsRiseTimesEightSeventhsRoundedAndSaturated) {
  const struct {
    int first, last, slope;
  } cases[] = {
      {10, 10, 0},    {10, 11, 1},    {11, 10, -1},   {10, 14, 5},    {14, 10, -5},  {0, 7, 8},
      {7, 0, -8},     {0, 3, 3},      {0, 6, 7},      {6, 0, -7},     {0, 111, 127}, {0, 112, 127},
      {255, 0, -128}, {112, 0, -128}, {113, 0, -128}, {200, 255, 63}, {0, 255, 127}, {0, 110, 126},
  };
  for (const auto& c : cases) {
    unsigned char curve[256] = {};
    // Segment 5; the values between its ends do not matter.
    curve[40] = static_cast<unsigned char>(c.first);
    for (int i = 41; i < 47; ++i) curve[i] = 99;
    curve[47] = static_cast<unsigned char>(c.last);
    const Table t = build(curve);
    EXPECT_EQ(c.first, t.base[5]) << c.first << " -> " << c.last;
    EXPECT_EQ(c.slope, t.slope[5]) << c.first << " -> " << c.last;
  }
}

TEST(SegmentLut, CappedSlopesLiftTheLastInputBy111AndLowerItBy112) {
  unsigned char curve[256] = {};
  curve[7] = curve[8] = 255;  // segment 0 rises 0 -> 255, segment 1 falls 255 -> 0
  const Table t = build(curve);
  ASSERT_EQ(127, t.slope[0]);
  ASSERT_EQ(-128, t.slope[1]);
  const unsigned char in[2] = {7, 15};
  unsigned char out[2];
  zaza::lynLUT8ApproxPerRow(in, 2, t.base, t.slope, out);
  EXPECT_EQ(111, out[0]);
  EXPECT_EQ(255 - 112, out[1]);
}

// Rounding half up, the flooring shift and both clamps, on raw tables; each case fills
// a row long enough that the vector body and the tail both evaluate it.
TEST(SegmentLut, EvaluationRoundsHalfUpFloorsAndClamps) {
  const struct {
    int base, slope, j, out;
  } cases[] = {
      {10, 4, 1, 11},  {10, 3, 1, 10},     {10, -4, 1, 10},    {10, -5, 1, 9},  {0, -5, 1, 0},
      {0, -128, 7, 0}, {255, 127, 7, 255}, {250, 127, 7, 255}, {3, -128, 1, 0}, {200, 127, 7, 255},
  };
  for (const auto& c : cases) {
    Table t;
    for (int k = 0; k < 32; ++k) {
      t.base[k] = static_cast<unsigned char>(c.base);
      t.slope[k] = static_cast<signed char>(c.slope);
    }
    std::vector<unsigned char> in(77);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>(8 * (i % 32) + c.j);
    std::vector<unsigned char> out(in.size());
    zaza::lynLUT8ApproxPerRow(in.data(), static_cast<unsigned>(in.size()), t.base, t.slope, out.data());
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_EQ(c.out, out[i]) << "base " << c.base << " slope " << c.slope << " j " << c.j << " at " << i;
    }
  }
}

TEST(SegmentLut, RowWritesExactlyWidthBytes) {
  std::mt19937 rng(11);
  const Table t = randomTable(rng);
  for (unsigned width : {0u, 1u, 7u, 8u, 15u, 16u, 17u}) {
    std::vector<unsigned char> src(width);
    for (unsigned char& s : src) s = static_cast<unsigned char>(rng());
    GuardedRow dst(width, 3);
    zaza::lynLUT8ApproxPerRow(src.data(), width, t.base, t.slope, dst.data());
    EXPECT_TRUE(dst.intactExcept(width)) << "width " << width;
    for (unsigned x = 0; x < width; ++x) EXPECT_EQ(expected(t, src[x]), dst.data()[x]) << width << " at " << x;
  }
}

TEST(SegmentLut, VectorPathEqualsScalarPath) { zaza_test::expectSegmentLutVectorPathEqualsScalarPath(); }

TEST(SegmentLut, MapsInPlace) {
  std::mt19937 rng(7);
  const Table t = randomTable(rng);
  for (unsigned width : {15u, 16u, 33u, 64u, 600u}) {
    std::vector<unsigned char> row(width), want(width);
    for (unsigned char& s : row) s = static_cast<unsigned char>(rng());
    for (unsigned x = 0; x < width; ++x) want[x] = expected(t, row[x]);
    zaza::lynLUT8ApproxPerRow(row.data(), width, t.base, t.slope, row.data());
    EXPECT_EQ(want, row) << "width " << width;
  }
}

}  // namespace
