/*
 * Runs lynWeightedAverageUsingMask on small synthetic bursts and checks luma and interleaved
 * chroma output against values worked out by hand or by a scalar reference. Burst owns the planes,
 * the crops into them, the masks and the output. A test fills the frames, sets masks for frames
 * after the first, calls run() and then reads outY and outVU. Frame 0 is the anchor: its mask
 * stays 0, which gives it weight 3, so the weight sum cannot fall to zero. One mask cell covers 4
 * x 4 luma pixels and 2 x 2 chroma pairs.
 */
#include "blending/masked_average.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zaza {
namespace {

// A burst of W x H crops (views into larger planes, so that strides differ from the
// widths) with their masks, and output crops framed by a sentinel.
struct Burst {
  // The sizes w and h must be even, because chroma is held at half size in both directions. The
  // crops share pixels with their planes, so filling a crop fills the plane under it. Mask sizes
  // round up: a height of 10 gives (10 + 3) / 4 = 3 mask rows. Masks start at 0, so a test that
  // leaves them alone gets a plain average.
  Burst(int w, int h, int n) : w(w), h(h) {
    for (int i = 0; i < n; ++i) {
      planesY.emplace_back(h + 6, w + 10, CV_8UC1, cv::Scalar(1));
      planesVU.emplace_back(h / 2 + 3, w / 2 + 5, CV_8UC2, cv::Scalar(1, 2));
      y.push_back(planesY.back()(cv::Rect(4, 2, w, h)));
      vu.push_back(planesVU.back()(cv::Rect(2, 1, w / 2, h / 2)));
      masks.emplace_back((h + 3) / 4, (w + 3) / 4, CV_8UC1, cv::Scalar(0));
    }
    outPlaneY = cv::Mat(h + 4, w + 8, CV_8UC1, cv::Scalar(kSentinel));
    outPlaneVU = cv::Mat(h / 2 + 2, w / 2 + 4, CV_8UC2, cv::Scalar(kSentinel, kSentinel));
    outY = outPlaneY(cv::Rect(4, 2, w, h));
    outVU = outPlaneVU(cv::Rect(2, 1, w / 2, h / 2));
  }

  void setFrame(int i, int luma, int v, int u) {
    y[static_cast<size_t>(i)].setTo(luma);
    vu[static_cast<size_t>(i)].setTo(cv::Scalar(v, u));
  }

  void run() { lynWeightedAverageUsingMask(y, vu, masks, outY, outVU); }

  // Nothing outside the output crops was written.
  bool frameIntact() const {
    // Works on clones, so the real output stays readable after the check. The crop is painted over
    // with the sentinel, and whatever still differs lies in the border. The chroma plane is
    // reshaped to one channel because countNonZero accepts single-channel input.
    cv::Mat y2 = outPlaneY.clone(), vu2 = outPlaneVU.clone();
    y2(cv::Rect(4, 2, w, h)).setTo(kSentinel);
    vu2(cv::Rect(2, 1, w / 2, h / 2)).setTo(cv::Scalar(kSentinel, kSentinel));
    return cv::countNonZero(y2 != kSentinel) == 0 && cv::countNonZero(vu2.reshape(1) != kSentinel) == 0;
  }

  static constexpr int kSentinel = 77;
  int w, h;
  std::vector<cv::Mat> planesY, planesVU, y, vu, masks;
  cv::Mat outPlaneY, outPlaneVU, outY, outVU;
};

// One mask column per case: anchor (100; 100, 200) and a frame (50; 50, 100) under
// mask values 0, 64, 128 and 192 (weights 3 and 3, 2, 1, 0).
TEST(MaskedAverage, TwoFramesUnderEachWeight) {
  // The weight is 3 - (mask >> 6). Mask 128 gives weight 1, so luma is (3 * 100 + 1 * 50) / 4 =
  // 87.5, which rounds up to 88; U is (600 + 100) / 4 = 175. V uses the same inputs as luma and so
  // shares its table.
  Burst b(16, 8, 2);
  b.setFrame(0, 100, 100, 200);
  b.setFrame(1, 50, 50, 100);
  const int maskValue[4] = {0, 64, 128, 192};
  const int luma[4] = {75, 80, 88, 100};
  const int u[4] = {150, 160, 175, 200};
  for (int c = 0; c < 4; ++c) b.masks[1].col(c).setTo(maskValue[c]);
  b.run();
  for (int row = 0; row < 8; ++row) {
    for (int x = 0; x < 16; ++x) {
      ASSERT_EQ(b.outY.at<uchar>(row, x), luma[x / 4]) << row << "," << x;
    }
  }
  for (int row = 0; row < 4; ++row) {
    for (int x = 0; x < 8; ++x) {
      ASSERT_EQ(b.outVU.at<cv::Vec2b>(row, x), cv::Vec2b(static_cast<uchar>(luma[x / 2]), static_cast<uchar>(u[x / 2])))
          << row << "," << x;
    }
  }
  EXPECT_TRUE(b.frameIntact());
}

TEST(MaskedAverage, ThreeFramesWithAMovingOne) {
  Burst b(8, 8, 3);
  b.setFrame(0, 100, 100, 100);
  b.setFrame(1, 200, 200, 200);
  b.setFrame(2, 160, 160, 160);
  b.masks[1].setTo(255);  // weight 0
  b.masks[2].setTo(100);  // weight 2: (300 + 320) / 5
  b.run();
  EXPECT_EQ(cv::countNonZero(b.outY != 124), 0);
  EXPECT_EQ(cv::countNonZero(b.outVU.reshape(1) != 124), 0);
}

// The upper bound is exclusive, so the defaults cover 0 to 255. A given seed reproduces the same
// pixels.
cv::Mat randomMat(int rows, int cols, int type, uint64_t seed, int lo = 0, int hi = 256) {
  cv::Mat m(rows, cols, type);
  cv::RNG rng(seed);
  rng.fill(m, cv::RNG::UNIFORM, lo, hi);
  return m;
}

TEST(MaskedAverage, IdenticalFramesComeBackExactlyWhateverTheMasks) {
  Burst b(40, 36, 10);
  const cv::Mat y = randomMat(36, 40, CV_8UC1, 1), vu = randomMat(18, 20, CV_8UC2, 2);
  for (int i = 0; i < 10; ++i) {
    // The size and type match the crop, so copyTo writes through the view into the padded plane
    // and does not allocate a new image.
    y.copyTo(b.y[static_cast<size_t>(i)]);
    vu.copyTo(b.vu[static_cast<size_t>(i)]);
    if (i > 0) randomMat(9, 10, CV_8UC1, 10 + static_cast<uint64_t>(i)).copyTo(b.masks[static_cast<size_t>(i)]);
  }
  b.run();
  // Exact equality holds because the rounding error of the reciprocal stays below half a step.
  // With ten frames at weight 3 and value 255, the sum is 7650 and the reciprocal 1092: (7650 *
  // 1092 + 16384) >> 15 = 255.
  EXPECT_EQ(cv::norm(b.outY, y, cv::NORM_INF), 0);
  EXPECT_EQ(cv::norm(b.outVU, vu, cv::NORM_INF), 0);
}

TEST(MaskedAverage, FramesMovingEverywhereLeaveTheAnchor) {
  // Mask values from 192 to 255 all shift down to 3 and give weight 0. The anchor is then
  // normalised by its own weight: 3 * v * 10923 is v * 32769, which rounds back to v.
  Burst b(24, 20, 6);
  for (int i = 0; i < 6; ++i) {
    randomMat(20, 24, CV_8UC1, 20 + static_cast<uint64_t>(i)).copyTo(b.y[static_cast<size_t>(i)]);
    randomMat(10, 12, CV_8UC2, 30 + static_cast<uint64_t>(i)).copyTo(b.vu[static_cast<size_t>(i)]);
    if (i > 0)
      randomMat(5, 6, CV_8UC1, 40 + static_cast<uint64_t>(i), 192, 256).copyTo(b.masks[static_cast<size_t>(i)]);
  }
  b.run();
  EXPECT_EQ(cv::norm(b.outY, b.y[0], cv::NORM_INF), 0);
  EXPECT_EQ(cv::norm(b.outVU, b.vu[0], cv::NORM_INF), 0);
}

// Sizes whose last mask row or column covers fewer pixels: H = 10 has mask rows of 4,
// 4 and 2 luma rows (4, 4 and 1 chroma rows); W = 10 has mask columns of 4, 4 and 2.
// Each mask cell holds its own weight, so every output pixel shows which cell it read.
TEST(MaskedAverage, ShortLastMaskRowAndColumn) {
  for (const cv::Size size : {cv::Size(16, 10), cv::Size(10, 16), cv::Size(10, 10), cv::Size(14, 22)}) {
    Burst b(size.width, size.height, 2);
    b.setFrame(0, 100, 100, 200);
    b.setFrame(1, 50, 50, 100);
    const int maskValue[4] = {0, 64, 128, 192};
    const int luma[4] = {75, 80, 88, 100};
    cv::Mat& mask = b.masks[1];
    for (int r = 0; r < mask.rows; ++r) {
      // The diagonal pattern changes the weight between neighbouring cells in both directions, so
      // reading one row or column off gives a different value.
      for (int c = 0; c < mask.cols; ++c) mask.at<uchar>(r, c) = static_cast<uchar>(maskValue[(r + c) % 4]);
    }
    b.run();
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        ASSERT_EQ(b.outY.at<uchar>(y, x), luma[(y / 4 + x / 4) % 4]) << size << " " << y << "," << x;
      }
    }
    for (int y = 0; y < size.height / 2; ++y) {
      for (int x = 0; x < size.width / 2; ++x) {
        ASSERT_EQ(b.outVU.at<cv::Vec2b>(y, x)[0], luma[(y / 2 + x / 2) % 4]) << size << " " << y << "," << x;
      }
    }
    EXPECT_TRUE(b.frameIntact()) << size;
  }
}

// Per-pixel reference: the weighted sum normalised by the Q15 reciprocal of the weight
// sum, rounded.
int referencePixel(const std::vector<int>& values, const std::vector<int>& maskValues) {
  // The weight sum must not be zero, which the anchor's mask of 0 guarantees. For a sum of 7,
  // 32768 / 7 = 4681.14 gives a reciprocal of 4681.
  int acc = 0, sum = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const int w = 3 - (maskValues[i] >> 6);
    acc += w * values[i];
    sum += w;
  }
  const int recip = static_cast<int>(std::trunc(32768.0 / sum + 0.5));
  return std::min(255, (acc * recip + 16384) >> 15);
}

// A burst large enough for many mask rows in flight at once on the pool.
TEST(MaskedAverage, RandomBurstMatchesThePerPixelReference) {
  const int w = 130, h = 122, n = 7;
  Burst b(w, h, n);
  for (int i = 0; i < n; ++i) {
    // Steps of 3 leave each frame its own seeds for luma, chroma and mask.
    const uint64_t s = 100 + 3 * static_cast<uint64_t>(i);
    randomMat(h, w, CV_8UC1, s).copyTo(b.y[static_cast<size_t>(i)]);
    randomMat(h / 2, w / 2, CV_8UC2, s + 1).copyTo(b.vu[static_cast<size_t>(i)]);
    if (i > 0) randomMat(b.masks[0].rows, b.masks[0].cols, CV_8UC1, s + 2).copyTo(b.masks[static_cast<size_t>(i)]);
  }
  b.run();
  std::vector<int> values(n), maskValues(n);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int i = 0; i < n; ++i) {
        values[i] = b.y[static_cast<size_t>(i)].at<uchar>(y, x);
        maskValues[i] = b.masks[static_cast<size_t>(i)].at<uchar>(y / 4, x / 4);
      }
      ASSERT_EQ(b.outY.at<uchar>(y, x), referencePixel(values, maskValues)) << y << "," << x;
    }
  }
  for (int y = 0; y < h / 2; ++y) {
    for (int x = 0; x < w / 2; ++x) {
      for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < n; ++i) {
          values[i] = b.vu[static_cast<size_t>(i)].at<cv::Vec2b>(y, x)[c];
          maskValues[i] = b.masks[static_cast<size_t>(i)].at<uchar>(y / 2, x / 2);
        }
        ASSERT_EQ(b.outVU.at<cv::Vec2b>(y, x)[c], referencePixel(values, maskValues)) << y << "," << x << "," << c;
      }
    }
  }
  EXPECT_TRUE(b.frameIntact());
}

// Only the anchor and the next nine frames are averaged; the callers' vectors keep
// all twelve.
TEST(MaskedAverage, TwelveFramesAverageTheFirstTen) {
  Burst b(12, 12, 12);
  // The masks stay 0, so the frames count equally. V averages to (20 + 22 + ... + 38) / 10 = 29.
  // The last two frames are far off on purpose: including them would give about 79 for luma and 24
  // for V.
  for (int i = 0; i < 12; ++i) b.setFrame(i, i < 10 ? 10 * i : 250, i < 10 ? 20 + 2 * i : 0, 30);
  b.run();
  EXPECT_EQ(b.y.size(), 12u);
  EXPECT_EQ(cv::countNonZero(b.outY != 45), 0);  // (0 + 10 + ... + 90) / 10
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(b.outVU.at<cv::Vec2b>(y, x), cv::Vec2b(29, 30));
  }
}

TEST(MaskedAverage, MismatchedMasksAreRefused) {
  Burst b(16, 16, 3);
  // A 16 x 16 frame needs a 4 x 4 mask, so this one is a row short. The second burst has three
  // frames but two masks.
  b.masks[2] = cv::Mat(3, 4, CV_8UC1, cv::Scalar(0));
  EXPECT_THROW(b.run(), cv::Exception);
  Burst c(16, 16, 3);
  c.masks.pop_back();
  EXPECT_THROW(c.run(), cv::Exception);
}

}  // namespace
}  // namespace zaza
