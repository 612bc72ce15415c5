// The motion mask of one frame: kernels, the fixtures that show what the classes do to
// the running map and the marker, a moving square, the timing lines, the checks of
// the caller's images and determinism.
#include "blending/motion_mask.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "blending/box_blur.h"
#include "blending/brightening_curve.h"
#include "blending/kernel_fit.h"
#include "blending/mask_lut_ops.h"
#include "blending/motion_curves.h"
#include "blending/variance_classes.h"
#include "engine/operation_pipeline.h"
#include "engine/segment_lut.h"
#include "platform/android_log.h"
#include "support/log_capture.h"
#include "support/random_bytes.h"
#include "support/reference_box_blur.h"
#include "support/serial_opencv.h"
#include "support/texture.h"

namespace zaza {
namespace {

cv::Mat randomImage(int rows, int cols, uint32_t seed) {
  const std::vector<unsigned char> bytes = zaza_test::randomBytes(static_cast<size_t>(rows) * cols, seed);
  return cv::Mat(rows, cols, CV_8UC1, const_cast<unsigned char*>(bytes.data())).clone();
}

// The twenty arguments, with settings that keep the pipeline plain unless a test asks:
// the identity brightness curve, no frame blur, no final blur, alpha 1.
struct MaskCall {
  cv::Mat guide, frame, anchor;
  float meanShift = 0.0f;
  cv::Mat mask;
  float curveCentre = 16.0f, curveSoftness = 2.0f, frameBlurScale = 0.0f, maskBlurDivisor = 25.0f;
  unsigned char maskThreshold = 1;
  float finalBlurFactor = 0.0f;
  bool useBrighteningCurve = false;
  float curveGain = 1.0f, noiseSigma = 3.0f;
  cv::Mat motionAccum;
  float varianceGain = 1.0f, lowVarianceFactor = 1.75f, highVarianceFactor = 5.75f, maskBlendAlpha = 1.0f;
  cv::Mat marker;

  // anchor, frame = anchor + difference, guide = frame + guideOffset (saturating), a
  // running map of `running` and a marker of 128.
  static MaskCall constantDifference(int rows, int cols, int difference, int guideOffset, int running) {
    MaskCall c;
    c.anchor = randomImage(rows, cols, 3) / 2;  // 0 .. 127, so that + difference stays exact
    c.frame = c.anchor + difference;
    c.guide = c.frame + guideOffset;
    c.motionAccum = cv::Mat(rows, cols, CV_8UC1, cv::Scalar(running));
    c.marker = cv::Mat(rows, cols, CV_8UC1, cv::Scalar(128));
    return c;
  }

  void run() {
    lynComputeMotionMask(guide, frame, anchor, meanShift, mask, curveCentre, curveSoftness, frameBlurScale,
                         maskBlurDivisor, maskThreshold, finalBlurFactor, useBrighteningCurve, curveGain, noiseSigma,
                         motionAccum, varianceGain, lowVarianceFactor, highVarianceFactor, maskBlendAlpha, marker);
  }
};

bool evaluated(int y, int x, const cv::Size& size) {
  return y >= 7 && y <= size.height - 9 && x >= 7 && x <= size.width - 9;
}

class MotionMask : public zaza_test::SerialOpenCV {
 protected:
  zaza_test::LogCapture _log;  // keeps the timing lines out of the test output
};

TEST(MotionMaskKernels, FromTheLargerSideOfTheQuarterImage) {
  const MotionMaskKernels k = motionMaskKernels(1000, 0.003f, 25.0f, 0.015f);
  EXPECT_EQ(3, k.frame);
  EXPECT_EQ(41, k.base);
  EXPECT_EQ(15, k.final);
  // Settings that are not numbers or are infinite give defined kernels.
  const MotionMaskKernels odd = motionMaskKernels(1000, std::nanf(""), 0.0f, INFINITY);
  EXPECT_EQ(1, odd.frame);
  EXPECT_EQ(std::numeric_limits<int32_t>::max(), odd.base);
  EXPECT_EQ(std::numeric_limits<int32_t>::max(), odd.final);
}

TEST(MotionMaskKernels, AdaptiveKernelNarrowsWithTheHighVarianceCount) {
  const struct {
    int base;
    int64_t count;
    int want;
  } cases[] = {{41, 0, 82},      {41, 1000, 77}, {41, 7499, 42}, {41, 7500, 41},
               {41, 750000, 41}, {19, 0, 38},    {1, 0, 2},      {1, 7500, 1}};
  for (const auto& c : cases) EXPECT_EQ(c.want, adaptiveKernel(c.base, c.count, 750, 1000)) << c.count;
}

// A constant difference has window variance 0: with a low threshold of at least 1 every
// evaluated pixel is class 0 (so the fold gives alpha * max(d, l) = 0.5 * 255 with a
// curve value of 255) and its marker becomes 0; the others keep 128. With 15 rows no
// pixel is evaluated, with 16 only row 7.
TEST_F(MotionMask, ConstantDifferenceIsClassZeroAndClearsTheEvaluatedMarkers) {
  const struct { int rows, cols; } sizes[] = {{80, 100}, {16, 40}, {15, 40}};
  for (const auto& s : sizes) {
    MaskCall c = MaskCall::constantDifference(s.rows, s.cols, 5, 40, 200);
    c.maskBlendAlpha = 0.5f;
    c.run();
    for (int y = 0; y < s.rows; ++y) {
      for (int x = 0; x < s.cols; ++x) {
        ASSERT_EQ(evaluated(y, x, c.frame.size()) ? 0 : 128, c.marker.at<uchar>(y, x))
            << s.rows << "x" << s.cols << " at " << y << "," << x;
        ASSERT_EQ(127, c.motionAccum.at<uchar>(y, x)) << s.rows << "x" << s.cols << " at " << y << "," << x;
      }
    }
  }
}

// noiseSigma 0: both thresholds are 0, so every evaluated window is class 255 (the map
// becomes 255 there) and a variance of 0 leaves the marker alone.
TEST_F(MotionMask, ZeroNoiseMakesEveryWindowClass255) {
  MaskCall c = MaskCall::constantDifference(40, 50, 5, 40, 200);
  c.noiseSigma = 0.0f;
  c.maskBlendAlpha = 0.5f;
  c.run();
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 50; ++x) {
      ASSERT_EQ(evaluated(y, x, c.frame.size()) ? 255 : 127, c.motionAccum.at<uchar>(y, x)) << y << "," << x;
      ASSERT_EQ(128, c.marker.at<uchar>(y, x)) << y << "," << x;
    }
  }
}

// Alpha 1: the running map becomes max(previous, l) with l the motion value of the
// guide's difference from the frame, and 255 wherever the class is 255.
TEST_F(MotionMask, AlphaOneKeepsTheLargestMotionValue) {
  const std::vector<unsigned char> curve = motionCurve(16.0f, 2.0f);
  for (float sigma : {3.0f, 0.0f}) {
    MaskCall c = MaskCall::constantDifference(48, 61, 5, 0, 0);
    c.guide = randomImage(48, 61, 9);
    c.motionAccum = randomImage(48, 61, 10);
    const cv::Mat previous = c.motionAccum.clone();
    c.noiseSigma = sigma;
    c.run();
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 61; ++x) {
        const int l = curve[std::abs(c.guide.at<uchar>(y, x) - c.frame.at<uchar>(y, x))];
        const int want =
            sigma == 0.0f && evaluated(y, x, c.frame.size()) ? 255 : std::max<int>(previous.at<uchar>(y, x), l);
        ASSERT_EQ(want, c.motionAccum.at<uchar>(y, x)) << "sigma " << sigma << " at " << y << "," << x;
      }
    }
  }
}

TEST_F(MotionMask, WithoutFinalBlurTheMaskIsTwoLevel) {
  // Motion in the right half only, so that the blurred map crosses the threshold.
  MaskCall c = MaskCall::constantDifference(60, 70, 5, 0, 0);
  c.guide.colRange(35, 70) += 100;
  c.maskThreshold = 128;
  c.run();
  ASSERT_EQ(c.frame.size(), c.mask.size());
  ASSERT_EQ(CV_8UC1, c.mask.type());
  int zeros = 0, full = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 70; ++x) {
      const int m = c.mask.at<uchar>(y, x);
      ASSERT_TRUE(m == 0 || m == 255) << m << " at " << y << "," << x;
      (m == 0 ? zeros : full)++;
    }
  }
  EXPECT_GT(zeros, 0);
  EXPECT_GT(full, 0);
}

// No window counts, so the adaptive kernel is 2 * base, even: 22 here (base 11 from
// 100 / 9). A frame that moves everywhere fills the running map with 255; the even
// blur of it must stay 255 (its scaled sum passes 32767) and so must the mask.
TEST_F(MotionMask, EvenAdaptiveKernelKeepsFullMotion) {
  for (float divisor : {9.0f, 2.2f}) {  // adaptive kernels 22 and 90
    MaskCall c = MaskCall::constantDifference(96, 100, 5, 100, 0);
    c.maskBlurDivisor = divisor;
    c.finalBlurFactor = 0.05f;
    c.run();
    EXPECT_EQ(0, cv::countNonZero(c.motionAccum != 255)) << divisor;
    EXPECT_EQ(0, cv::countNonZero(c.mask != 255)) << divisor;
  }
}

// Kernels far larger than the image (a huge frame blur scale, a divisor of 0, an
// infinite final factor) and settings that are not numbers blur within the image.
TEST_F(MotionMask, OversizedAndUndefinedSettingsStayInsideTheImage) {
  for (int variant = 0; variant < 2; ++variant) {
    MaskCall c = MaskCall::constantDifference(40, 40, 5, 30, 0);
    c.guide = randomImage(40, 40, 12);
    if (variant == 0) {
      c.frameBlurScale = 45.0f;  // k = 1801
      c.maskBlurDivisor = 0.0f;
      c.finalBlurFactor = INFINITY;
    } else {
      c.frameBlurScale = c.maskBlurDivisor = c.finalBlurFactor = std::nanf("");
      c.noiseSigma = c.curveGain = c.varianceGain = c.maskBlendAlpha = std::nanf("");
    }
    c.run();
    EXPECT_EQ(cv::Size(40, 40), c.mask.size()) << variant;
  }
}

// The mask of one frame computed plainly, step by step, from the same arguments: the
// brightness curve's segment form per pixel, window sums for the blurs and the window
// variances, the fold rules per pixel. Updates accum and marker as the call does.
cv::Mat modelMask(const MaskCall& c, cv::Mat& accum, cv::Mat& marker) {
  const int H = c.frame.rows, W = c.frame.cols;
  const cv::Size size = c.frame.size();
  const auto blurIfAny = [&size](const cv::Mat& image, int kernel) {
    const cv::Size k = fitBoxKernel(kernel, size);
    return k.empty() ? image.clone() : zaza_test::referenceBoxBlur(image, k);
  };
  const float side = static_cast<float>(std::max(H, W));

  // The frame through its brightness curve, blurred like the guide.
  const std::vector<unsigned char> lut = generateLutBrightening(c.useBrighteningCurve, c.meanShift);
  unsigned char base[kSegmentCount];
  signed char slope[kSegmentCount];
  buildSegmentLUT(lut.data(), base, slope);
  cv::Mat bright(size, CV_8UC1);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) bright.at<uchar>(y, x) = evalSegmentLUT(base, slope, c.frame.at<uchar>(y, x));
  }
  bright = blurIfAny(bright, oddBoxKernel(side * c.frameBlurScale));

  // Classes and markers from the 15 x 15 windows of the raw difference.
  const VarianceThresholds t = varianceThresholds(c.noiseSigma, c.lowVarianceFactor, c.highVarianceFactor);
  cv::Mat classes(size, CV_8UC1, cv::Scalar(0));
  int64_t count = 0;
  for (int y = 7; y <= H - 9; ++y) {
    for (int x = 7; x <= W - 9; ++x) {
      int64_t s = 0, q = 0;
      for (int i = y - 7; i <= y + 7; ++i) {
        for (int j = x - 7; j <= x + 7; ++j) {
          const int d = std::abs(c.frame.at<uchar>(i, j) - c.anchor.at<uchar>(i, j));
          s += d, q += d * d;
        }
      }
      const float fs = static_cast<float>(s);
      const float variance =
          static_cast<float>((static_cast<double>(q) + static_cast<double>(fs * fs / -225.0f)) / 224.0);
      const float v = variance * c.varianceGain;
      const uchar cls = v < static_cast<float>(t.low) ? 0 : (v < static_cast<float>(t.high) ? 128 : 255);
      classes.at<uchar>(y, x) = cls;
      count += cls != 0;
      uchar& m = marker.at<uchar>(y, x);
      if (v > 2.0f * static_cast<float>(t.high)) {
        m = std::min<uchar>(m, 128);
      } else if (v < static_cast<float>(t.low)) {
        m = 0;
      }
    }
  }

  // The fold of the motion values into the running map.
  const std::vector<unsigned char> curve = stretchedCurve(motionCurve(c.curveCentre, c.curveSoftness), c.curveGain);
  const float alpha = c.maskBlendAlpha;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const int l = curve[std::abs(c.guide.at<uchar>(y, x) - bright.at<uchar>(y, x))];
      uchar& d = accum.at<uchar>(y, x);
      const int cls = classes.at<uchar>(y, x);
      float value;
      if (cls == 255) {
        value = 255.0f;
      } else if (cls == 0 || l == 0) {
        value = alpha * static_cast<float>(std::max<int>(d, l));
      } else {
        value = d > l ? std::fma(alpha, static_cast<float>(d), (1.0f - alpha) * static_cast<float>(l))
                      : static_cast<float>(l);
      }
      d = static_cast<uchar>(std::min(255.0f, std::max(0.0f, std::trunc(value))));
    }
  }

  // Adaptive blur, two levels, final blur.
  const int baseKernel = oddBoxKernel(side / c.maskBlurDivisor);
  const int64_t m = std::min<int64_t>(baseKernel, count * 100 * baseKernel / (static_cast<int64_t>(H) * W));
  const cv::Mat smoothed = blurIfAny(accum, static_cast<int>(2 * baseKernel - m));
  cv::Mat twoLevel(size, CV_8UC1);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) twoLevel.at<uchar>(y, x) = smoothed.at<uchar>(y, x) > c.maskThreshold ? 255 : 0;
  }
  return blurIfAny(twoLevel, oddBoxKernel(side * c.finalBlurFactor));
}

// A frame whose difference from the anchor is 5 everywhere but at a few impulses, whose
// windows have the variances a^2 / 225; a guide that differs from the frame by a little
// noise, and by much more inside a moving region, so that the motion values cover the
// whole curve; a running map and a marker that hold arbitrary values. Every argument is set off its neutral value so
// that each one shows in the result.
MaskCall modelScene(const std::vector<cv::Point>& impulses, const std::vector<int>& heights) {
  const int rows = 120, cols = 160;
  MaskCall c;
  // A gentle slope with a little texture (150 .. 227), so that the frame blur moves it
  // by a level or two only.
  c.anchor = randomImage(rows, cols, 21) / 32 + 150;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) c.anchor.at<uchar>(y, x) += static_cast<uchar>(x / 4 + y / 4);
  }
  c.frame = c.anchor + 5;
  for (size_t i = 0; i < impulses.size(); ++i) {
    c.anchor.at<uchar>(impulses[i]) = 10;
    c.frame.at<uchar>(impulses[i]) = static_cast<uchar>(10 + 5 + heights[i]);
  }
  // Noise of +-4 levels, +-42 inside a moving region.
  cv::Mat noise;
  randomImage(rows, cols, 22).convertTo(noise, CV_16S, 9.0 / 256.0, -4.0);
  const cv::Rect moving(40, 30, 60, 50);
  randomImage(rows, cols, 25)(moving).convertTo(noise(moving), CV_16S, 85.0 / 256.0, -42.0);
  cv::Mat guide16;
  c.frame.convertTo(guide16, CV_16S);
  guide16 += noise;
  guide16.convertTo(c.guide, CV_8U);
  c.motionAccum = randomImage(rows, cols, 23) / 4;  // 0 .. 63
  c.marker = randomImage(rows, cols, 24);
  c.meanShift = 2.6f;  // the curve read 3 levels up
  c.useBrighteningCurve = true;
  c.curveCentre = 12.0f;
  c.curveSoftness = 3.0f;
  c.curveGain = c.varianceGain = 1.3f;
  c.noiseSigma = 3.0f;  // thresholds 15 and 51, marker bound 102
  c.lowVarianceFactor = 1.75f;
  c.highVarianceFactor = 5.75f;
  c.frameBlurScale = 0.03f;   // 160 * 0.03: kernel 5
  c.maskBlurDivisor = 20.0f;  // base kernel 9
  c.finalBlurFactor = 0.04f;  // kernel 7
  c.maskThreshold = 100;
  c.maskBlendAlpha = 0.8f;
  return c;
}

// The whole call against the plain model. Scenes: impulses near the top edge, so that
// few windows count and the adaptive kernel lies between base and 2 * base (180 of
// 19200 pixels: m = 8, kernel 10, even); impulses in the middle (900 count: kernel 9);
// zero noise (every window class 255: base kernel 1 and m = 1, so no adaptive blur and
// the threshold reads the running map); no frame or final blur; an even adaptive
// kernel taller than the image, fitted to it in that direction only.
TEST_F(MotionMask, EqualsThePlainModelOfEveryStep) {
  // Heights 100 (variance 44 * 1.3: class 255, under the marker bound), 60 and 80
  // (20.8 and 37: class 128) and 200 (231: class 255, marker capped at 128). An impulse
  // in row 2 enters 45 windows, one in the middle 225.
  const std::vector<int> heights = {100, 60, 200, 80};
  const std::vector<cv::Point> nearTop = {{20, 2}, {60, 2}, {100, 2}, {140, 2}};
  const std::vector<cv::Point> middle = {{30, 50}, {80, 60}, {130, 70}, {60, 95}};
  const struct {
    const char* what;
    std::vector<cv::Point> impulses;
    void (*adjust)(MaskCall&);
  } scenes[] = {
      {"impulses near the top", nearTop, [](MaskCall&) {}},
      {"impulses in the middle", middle, [](MaskCall&) {}},
      {"zero noise, no adaptive blur", middle,
       [](MaskCall& c) {
         c.noiseSigma = 0.0f;
         c.maskBlurDivisor = 200.0f;
       }},
      {"no frame or final blur", nearTop,
       [](MaskCall& c) {
         c.frameBlurScale = 0.0f;
         c.finalBlurFactor = 0.0f;
       }},
      {"fitted adaptive blur", nearTop,
       [](MaskCall& c) {
         c.maskBlurDivisor = 1.23f;  // base 131, m 122: 140 x 140, fitted to 140 x 119
         c.maskThreshold = 50;       // the wide blur leaves 37 .. 63
       }},
  };
  for (const auto& scene : scenes) {
    MaskCall c = modelScene(scene.impulses, heights);
    scene.adjust(c);
    cv::Mat accum = c.motionAccum.clone(), marker = c.marker.clone();
    const cv::Mat want = modelMask(c, accum, marker);
    // The scene is not degenerate: both levels survive the threshold.
    ASSERT_GT(cv::countNonZero(want == 255), 0) << scene.what;
    ASSERT_GT(cv::countNonZero(want == 0), 0) << scene.what;
    c.run();
    EXPECT_EQ(0, cv::norm(accum, c.motionAccum, cv::NORM_INF)) << scene.what;
    EXPECT_EQ(0, cv::norm(marker, c.marker, cv::NORM_INF)) << scene.what;
    ASSERT_EQ(want.size(), c.mask.size()) << scene.what;
    EXPECT_EQ(0, cv::norm(want, c.mask, cv::NORM_INF)) << scene.what;
  }
}

// Builds the guide as the motion-mask stage does: the anchor through the built-in
// curve, blurred with the frame kernel.
cv::Mat guideOf(const cv::Mat& anchor, int kernel) {
  cv::Mat guide, stage1;
  OperationPipeline p;
  p.addOperation<RowOpLUT>(anchor, generateLutBrightening(true, 0.0f), guide);
  addBoxBlur(p, guide, kernel, stage1, guide);
  p.run();
  return guide;
}

struct MovingSquare {
  MaskCall call;
  cv::Rect square{60, 45, 30, 30};

  MovingSquare() {
    MaskCall& c = call;
    c.anchor = zaza_test::texture(120, 160, 1, 1.5);
    c.frame = c.anchor.clone();
    zaza_test::texture(120, 160, 2, 1.5)(square).copyTo(c.frame(square));
    // Settings of a first registered frame at deghosting strength 0, noise sigma 2.
    c.noiseSigma = 2.0f;
    c.frameBlurScale = 0.02f;  // kernel 3
    c.guide = guideOf(c.anchor, oddBoxKernel(160 * c.frameBlurScale));
    c.useBrighteningCurve = true;
    c.curveGain = c.varianceGain = 1.3f;
    c.maskBlurDivisor = 15.0f;
    c.finalBlurFactor = 0.02f;
    c.motionAccum = cv::Mat(120, 160, CV_8UC1, cv::Scalar(0));
    c.marker = cv::Mat(120, 160, CV_8UC1, cv::Scalar(128));
  }

  // Chebyshev distance of (y, x) from the square.
  int distance(int y, int x) const {
    const int dy = std::max({square.y - y, y - (square.y + square.height - 1), 0});
    const int dx = std::max({square.x - x, x - (square.x + square.width - 1), 0});
    return std::max(dx, dy);
  }

  // The mask is 255 up to `margin` pixels from the square and 0 from `far` pixels on.
  void expectMasked(const cv::Mat& mask, int margin, int far) const {
    for (int y = 0; y < mask.rows; ++y) {
      for (int x = 0; x < mask.cols; ++x) {
        const int d = distance(y, x);
        if (d <= margin) {
          ASSERT_EQ(255, mask.at<uchar>(y, x)) << y << "," << x;
        } else if (d >= far) {
          ASSERT_EQ(0, mask.at<uchar>(y, x)) << y << "," << x;
        }
      }
    }
  }
};

// The square and a margin around it are 255, pixels far from it 0; a second frame that
// matches the anchor keeps the square in its mask through the running map.
TEST_F(MotionMask, MovingSquareIsMaskedAndCarriedToTheNextFrame) {
  MovingSquare s;
  s.call.run();
  s.expectMasked(s.call.mask, 3, 20);
  // The next frame matches the anchor: nothing new moves and no window counts, so its
  // adaptive blur is twice as wide, but the square is still there.
  s.call.frame = s.call.anchor.clone();
  s.call.curveGain = s.call.varianceGain = 1.0f;
  s.call.mask.release();
  s.call.run();
  s.expectMasked(s.call.mask, 3, 25);
}

TEST_F(MotionMask, SameCallTwiceGivesTheSameBytes) {
  MovingSquare a, b;
  a.call.run();
  b.call.run();
  EXPECT_EQ(0, cv::norm(a.call.mask, b.call.mask, cv::NORM_INF));
  EXPECT_EQ(0, cv::norm(a.call.motionAccum, b.call.motionAccum, cv::NORM_INF));
  EXPECT_EQ(0, cv::norm(a.call.marker, b.call.marker, cv::NORM_INF));
}

// True when `message` is prefix, a number of milliseconds with two decimals, suffix.
bool isTimingLine(const std::string& message, const std::string& prefix, const std::string& suffix) {
  if (message.size() < prefix.size() + suffix.size() + 4) return false;
  if (message.compare(0, prefix.size(), prefix) != 0) return false;
  if (message.compare(message.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  const std::string number = message.substr(prefix.size(), message.size() - prefix.size() - suffix.size());
  const size_t dot = number.find('.');
  if (dot == std::string::npos || dot == 0 || number.size() - dot != 3) return false;
  for (size_t i = 0; i < number.size(); ++i) {
    if (i != dot && !std::isdigit(static_cast<unsigned char>(number[i]))) return false;
  }
  return true;
}

TEST_F(MotionMask, LogsSixTimingLinesInOrder) {
  const struct {
    const char* prefix;
    const char* suffix;
  } expected[] = {
      {"\n\t\tlynComputeMotionMask: absdiff: ", " ms\n"},
      {"\t\tlynComputeMotionMask: integral: ", " ms\n"},
      {"\t\tlynComputeMotionMask: NEW_MASK_GENERATION: ", " ms\n"},
      {"\t\tlynComputeMotionMask: OLD lynComputeMotionMask: ", " ms\n"},
      {"\n\t\tlynComputeMotionMask: Total: ", " ms\n\n"},
      {"\n\t\tlynComputeMotionMask: Total: fLoopStop  ", " ms\n\n"},
  };
  MovingSquare s;
  for (int call = 0; call < 2; ++call) {
    _log.clear();
    s.call.run();
    const std::vector<zaza_test::LogLine> lines = _log.lines();
    ASSERT_EQ(6u, lines.size());
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(ZAZA_LOG_ERROR, lines[i].priority);
      EXPECT_EQ("zq", lines[i].tag);
      EXPECT_TRUE(isTimingLine(lines[i].message, expected[i].prefix, expected[i].suffix))
          << i << ": " << lines[i].message;
    }
  }
}

// Images that do not fit together are refused before anything is written.
TEST_F(MotionMask, MismatchedImagesThrowAndTouchNothing) {
  const struct {
    const char* what;
    void (*spoil)(MaskCall&);
  } cases[] = {
      {"guide smaller", [](MaskCall& c) { c.guide = c.guide.rowRange(0, 39).clone(); }},
      {"anchor wider", [](MaskCall& c) { c.anchor = cv::Mat(40, 51, CV_8UC1, cv::Scalar(0)); }},
      {"running map of another size", [](MaskCall& c) { c.motionAccum = cv::Mat(41, 50, CV_8UC1, cv::Scalar(0)); }},
      {"running map of 16 bits", [](MaskCall& c) { c.motionAccum = cv::Mat(40, 50, CV_16UC1, cv::Scalar(0)); }},
      {"marker with fewer rows", [](MaskCall& c) { c.marker = cv::Mat(39, 60, CV_8UC1, cv::Scalar(128)); }},
      {"marker with fewer columns", [](MaskCall& c) { c.marker = cv::Mat(50, 49, CV_8UC1, cv::Scalar(128)); }},
      {"marker of three channels", [](MaskCall& c) { c.marker = cv::Mat(40, 50, CV_8UC3, cv::Scalar::all(128)); }},
      {"empty frame", [](MaskCall& c) { c.frame = cv::Mat(); }},
      {"frame of floats", [](MaskCall& c) { c.frame = cv::Mat(40, 50, CV_32FC1, cv::Scalar(0)); }},
  };
  for (const auto& k : cases) {
    MaskCall c = MaskCall::constantDifference(40, 50, 5, 40, 200);
    k.spoil(c);
    c.mask = cv::Mat(40, 50, CV_8UC1, cv::Scalar(77));
    const cv::Mat accum = c.motionAccum.clone(), marker = c.marker.clone();
    _log.clear();
    EXPECT_THROW(c.run(), std::invalid_argument) << k.what;
    EXPECT_EQ(0, cv::countNonZero(c.mask != 77)) << k.what;
    EXPECT_EQ(0, cv::norm(accum, c.motionAccum, cv::NORM_INF)) << k.what;
    EXPECT_EQ(0, cv::norm(marker, c.marker, cv::NORM_INF)) << k.what;
    EXPECT_TRUE(_log.lines().empty()) << k.what;
  }
}

// A marker larger than the frame is used over its top-left part only.
TEST_F(MotionMask, LargerMarkerIsWrittenOnlyOverTheFrame) {
  MaskCall c = MaskCall::constantDifference(40, 50, 5, 40, 200);
  cv::Mat big(60, 70, CV_8UC1, cv::Scalar(128));
  c.marker = big;
  c.run();
  EXPECT_EQ(0, cv::countNonZero(big.rowRange(40, 60) != 128));
  EXPECT_EQ(0, cv::countNonZero(big.colRange(50, 70) != 128));
  EXPECT_EQ(0, big.at<uchar>(7, 7));
}

}  // namespace
}  // namespace zaza
