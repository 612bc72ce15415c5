/*
 * Runs the configure entry on real instances and reads the context record back, to pin down which
 * settings each strength value produces. One table covers ordinary, extreme and NaN strengths with
 * a fresh instance per row. Two other tests make several calls on one instance, because the guide
 * blur factor can carry over from one configuration to the next while the confidence and the
 * selected frame count are set again. The last test captures the log line that a configuration
 * writes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "interface/context.h"
#include "interface/instance.h"
#include "orvix_zaza_t4.h"
#include "support/log_capture.h"

namespace zaza_test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Expected settings after one configuration of a fresh instance. The values are the
// single-precision results of each formula (printed to nine digits); rows such as
// d = 0.4 differ in the last bits from a double-precision evaluation.
struct ConfigCase {
  const char* name;
  // d is passed as the deghosting strength and m as the local motion smoothing strength.
  float d, m;
  int32_t regDesc, regMode;
  // In these rows only the value 1 turns a flag on: descriptor 2 and mode 2 give false, just as 0
  // does.
  bool imageRegDesc, imageRegMode;
  // The rows fit 16 / (1 + d) for motionThreshold, 0.02 - 0.01 * d for finalBlurFactor and 1 - d
  // for maskBlendAlpha, with no clamping: d = 2 gives an alpha of -1. maskBlurDivisor stays within
  // 15 to 25 for the finite strengths.
  float motionThreshold, maskBlurDivisor, finalBlurFactor, maskBlendAlpha;
  // The rows fit 1.75 / (1 + d)^2, 5.75 / (1 + d), then 0.0015 / d capped at 0.01, and (4 - d) * m
  // capped at 1.7. For d = 0.1 the guide factor would be 0.015 and ends at 0.01; for d = 0, m =
  // 0.5 the smoothing would be 2 and ends at 1.7.
  float lowVarianceFactor, highVarianceFactor, guideBlurFactor, localMotionSmoothing;
};

// With a NaN strength the two capped values come out as their caps while the other
// strength-dependent ones are NaN, so a cap rewritten with a different comparison can change that
// row.
const ConfigCase kConfigCases[] = {
    {"d0", 0.0f, 0.5f, 1, 1, true, true, 16.0f, 15.0f, 0.0199999996f, 1.0f, 1.75f, 5.75f, 0.00999999978f, 1.70000005f},
    {"d1_m05", 1.0f, 0.5f, 0, 0, false, false, 8.0f, 25.0f, 0.00999999978f, 0.0f, 0.4375f, 2.875f, 0.00150000001f,
     1.5f},
    {"d04_single_precision", 0.4f, 0.45f, 2, 1, false, true, 11.4285717f, 20.0f, 0.0159999989f, 0.600000024f,
     0.892857194f, 4.10714293f, 0.00374999992f, 1.61999989f},
    {"d01_guide_capped", 0.1f, 0.1f, 1, 2, true, false, 14.545454f, 15.0f, 0.0189999994f, 0.899999976f, 1.44628096f,
     5.22727251f, 0.00999999978f, 0.390000015f},
    {"nan_d", kNaN, 0.5f, 0, 0, false, false, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 0.00999999978f, 1.70000005f},
    {"large_m", 0.5f, 1000.0f, 0, 0, false, false, 10.666667f, 25.0f, 0.0149999997f, 0.5f, 0.777777791f, 3.83333325f,
     0.00300000003f, 1.70000005f},
    {"negative_m", 0.55f, -1.0f, 0, 0, false, false, 10.3225813f, 25.0f, 0.0144999996f, 0.449999988f, 0.728407919f,
     3.70967746f, 0.00272727269f, -3.45000005f},
    {"minus_zero_d", -0.0f, 0.5f, 0, 0, false, false, 16.0f, 15.0f, 0.0199999996f, 1.0f, 1.75f, 5.75f, 0.00999999978f,
     1.70000005f},
    {"negative_d", -0.5f, 0.5f, 0, 0, false, false, 32.0f, 15.0f, 0.0249999985f, 1.5f, 7.0f, 11.5f, -0.00300000003f,
     1.70000005f},
    {"d_above_1", 2.0f, 0.5f, 0, 0, false, false, 5.33333349f, 25.0f, 0.0f, -1.0f, 0.194444448f, 1.91666663f,
     0.000750000007f, 1.0f},
};

// NaN compares unequal even to itself, so EXPECT_EQ would fail on the NaN row; other values must
// match exactly, without a tolerance.
void expectSame(float expected, float actual, const char* field) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << field << " = " << actual;
  } else {
    EXPECT_EQ(expected, actual) << field;
  }
}

TEST(Configure, SettingsTable) {
  for (const ConfigCase& c : kConfigCases) {
    SCOPED_TRACE(c.name);
    // The instance must be new for each row: at d = 0 the guide blur factor is whatever the record
    // held before.
    Instance inst;
    ASSERT_EQ(Mfnrjmf9K6K5NQ(inst.handle(), true, c.regDesc, c.regMode, c.d, c.m, 0.75f, -2.5f), ZAZA_OK);
    const zaza::ZazaContext& ctx = inst.ctx();
    EXPECT_EQ(ctx.registerStates.imageRegDesc, c.imageRegDesc);
    EXPECT_EQ(ctx.registerStates.imageRegMode, c.imageRegMode);
    const zaza::ZazaDeghostingStates& g = ctx.deghostingStates;
    expectSame(c.motionThreshold, g.motionThreshold, "motionThreshold");
    EXPECT_EQ(g.motionSoftness, 2.0f);
    expectSame(c.guideBlurFactor, g.guideBlurFactor, "guideBlurFactor");
    expectSame(c.maskBlurDivisor, g.maskBlurDivisor, "maskBlurDivisor");
    EXPECT_EQ(g.maskThreshold, 1);
    expectSame(c.finalBlurFactor, g.finalBlurFactor, "finalBlurFactor");
    EXPECT_EQ(g.meanShiftCheck, 1);
    EXPECT_EQ(g.useBrighteningCurve, 1);
    EXPECT_EQ(g.firstFrameGain, 1.3f);
    expectSame(c.lowVarianceFactor, g.lowVarianceFactor, "lowVarianceFactor");
    expectSame(c.highVarianceFactor, g.highVarianceFactor, "highVarianceFactor");
    expectSame(c.maskBlendAlpha, g.maskBlendAlpha, "maskBlendAlpha");
    expectSame(c.localMotionSmoothing, ctx.dtfStates.localMotionSmoothing, "localMotionSmoothing");
    // The two dtf strengths are stored as given, a negative one included.
    EXPECT_EQ(ctx.dtfStates.dtfYStrength, 0.75f);
    EXPECT_EQ(ctx.dtfStates.dtfChromaStrength, -2.5f);
    EXPECT_EQ(ctx.transform_confidence, 1.0f);
    EXPECT_EQ(ctx.nSharpestFramesSelected, 7u);
  }
}

TEST(Configure, ZeroStrengthKeepsThePreviousGuideFactor) {
  Instance inst;
  // A first configuration with strength 0 finds the defined start value.
  inst.configure(0.0f);
  EXPECT_EQ(inst.ctx().deghostingStates.guideBlurFactor, 0.01f);
  inst.configure(1.0f);
  EXPECT_EQ(inst.ctx().deghostingStates.guideBlurFactor, 0.0015f);
  inst.configure(0.0f);
  EXPECT_EQ(inst.ctx().deghostingStates.guideBlurFactor, 0.0015f);
  // -0.0 compares equal to 0 and so keeps the held value too; dividing by it would give minus
  // infinity, which an upper cap lets through.
  inst.configure(-0.0f);
  EXPECT_EQ(inst.ctx().deghostingStates.guideBlurFactor, 0.0015f);
  // A held value above the cap is capped on the next strength-0 configuration.
  inst.ctx().deghostingStates.guideBlurFactor = 0.5f;
  inst.configure(0.0f);
  EXPECT_EQ(inst.ctx().deghostingStates.guideBlurFactor, 0.01f);
}

TEST(Configure, ReconfigurationResetsConfidenceAndDivisor) {
  Instance inst;
  inst.configure();
  uint8_t plane[4 * 20] = {};
  uint8_t* y[2] = {plane, plane};
  uint8_t* vu[2] = {plane, plane};
  uint8_t* yOut[2] = {};
  uint8_t* vuOut[2] = {};
  // Sorting two frames leaves a count of 2 in the record, different from the 7 a configuration
  // stores, so the reset below can be seen.
  ASSERT_EQ(EstimateSharpnessScoreAndSortAnchorToFirst(inst.handle(), y, vu, 4, 4, 4, 20, 2, yOut, vuOut), 2u);
  ASSERT_EQ(inst.ctx().nSharpestFramesSelected, 2u);
  inst.ctx().transform_confidence = 0.25f;
  inst.configure();
  EXPECT_EQ(inst.ctx().nSharpestFramesSelected, 7u);
  EXPECT_EQ(inst.ctx().transform_confidence, 1.0f);
}

TEST(Configure, LogsTheSevenValues) {
  Instance inst;
  LogCapture log;
  ASSERT_EQ(Mfnrjmf9K6K5NQ(inst.handle(), true, 1, 2, 0.5f, 0.25f, 1.5f, -2.0f), ZAZA_OK);
  const std::vector<LogLine> lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].priority, 6);
  EXPECT_EQ(lines[0].tag, "tolumfnrwrapper");
  // The floats appear with six decimals, and the line break, tab and trailing space are part of
  // the expected text.
  EXPECT_EQ(lines[0].message,
            "Mfnrjmf9K6K5NQ: Configure mfnr - enablegyro = 1 , imageregdesc = 1 , imageregmode = 2, \n\t "
            "deghostingStrength = 0.500000, localMotionSmoothingStrength = 0.250000 dtfYStrength = 1.500000, "
            "dtfChromaStrength = -2.000000 \n");
  log.clear();
  // The descriptor is logged as the signed number passed in, not as the flag derived from it.
  // Without the clear above, the first line would still be at index 0.
  ASSERT_EQ(Mfnrjmf9K6K5NQ(inst.handle(), false, -3, 0, 0.0f, 0.0f, 0.0f, 0.0f), ZAZA_OK);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].message.find("enablegyro = 0 , imageregdesc = -3 , imageregmode = 0,"), std::string::npos);
}

}  // namespace
}  // namespace zaza_test
