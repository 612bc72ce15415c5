// The luma half of the filter through LynDTFilter::filter: work-image geometry, the
// plain per-tile model, the identities, clamping of the parameters, aliasing, reuse of
// one object, and the checks of the inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "denoise/dt_filter.h"
#include "denoise/filter_planes.h"
#include "denoise/lane_images.h"
#include "denoise/mask_ring.h"
#include "denoise/tile_filter_model.h"
#include "support/log_capture.h"
#include "support/serial_opencv.h"

namespace {

// OpenCV's own threads stay out of the thread sanitizer's way.
class LumaFilter : public zaza_test::SerialOpenCV {};

using zaza::LynDTFilter;
using zaza_test::LogCapture;
using zaza_test::noisyPlane;
using zaza_test::randomPlane;

cv::Mat filterY(LynDTFilter& f, const cv::Mat& guide, const cv::Mat& src, const cv::Mat& mask, double sigmaSpatial,
                double sigmaRange, int iterations) {
  cv::Mat dst;
  f.filter(guide, src, cv::noArray(), dst, cv::noArray(), sigmaSpatial, sigmaRange, 1.0, 1.0, mask, iterations, false);
  return dst;
}

cv::Mat quarterMask(const cv::Mat& plane, uint64_t seed, int lo = 0) {
  return randomPlane((plane.rows + 3) / 4, (plane.cols + 3) / 4, CV_8UC1, seed, lo);
}

bool same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

TEST_F(LumaFilter, WorkImageSizes) {
  const struct {
    int w, h;
    cv::Size tile;
  } cases[] = {{1920, 1080, {492, 546}}, {1920, 1082, {494, 548}}, {1922, 1080, {494, 546}}};
  LogCapture log;
  for (const auto& c : cases) {
    LynDTFilter f;
    const cv::Mat src = randomPlane(c.h, c.w, CV_8UC1, 1);
    const cv::Mat mask = quarterMask(src, 2);
    const cv::Mat dst = filterY(f, src, src, mask, 3, 20, 1);
    EXPECT_EQ(cv::Size(c.w, c.h), dst.size());
    EXPECT_EQ(c.tile, f._interleavedImg.size());
    EXPECT_EQ(CV_16SC(8), f._interleavedImg.type());
    EXPECT_EQ(cv::Size(c.tile.width, c.tile.height - 1), f._alphaMaskVert.size());
    EXPECT_EQ(cv::Size(c.tile.width - 1, c.tile.height), f._alphaMaskHort.size());
    EXPECT_EQ(CV_8UC(8), f._alphaMaskHort.type());
    EXPECT_EQ(cv::Size(c.tile.width, zaza::kMaskRingRows), f._maskRing.size());
  }
}

// Byte for byte what every tile filtered alone gives, with and without a mask, for one
// and two iterations; the mask is one row short for a height that is not a multiple of
// 4 (the quarter-size mask truncated), which repeats its last row.
TEST_F(LumaFilter, EqualsThePerTileModel) {
  const struct { int w, h; } sizes[] = {{96, 62}, {120, 96}, {1920, 1080}};
  LogCapture log;
  for (const auto& s : sizes) {
    const cv::Mat src = noisyPlane(s.h, s.w, 10u + s.w);
    const cv::Mat guide = noisyPlane(s.h, s.w, 20u + s.w);
    const cv::Mat mask = randomPlane(s.h / 4, (s.w + 3) / 4, CV_8UC1, 30u + s.w, 0, 256);
    for (bool masked : {false, true}) {
      for (int n : {1, 2}) {
        LynDTFilter f;
        const zaza_test::ModelParams p{3.0, 14.0, n};
        const cv::Mat m = masked ? mask : cv::Mat();
        const cv::Mat got = filterY(f, guide, src, m, p.sigmaSpatial, p.sigmaRange, n);
        EXPECT_TRUE(same(zaza_test::lumaModel(guide, src, m, p, f), got))
            << s.w << "x" << s.h << " mask " << masked << " n " << n;
      }
    }
  }
}

// The whole luma half on planes whose last byte ends at an inaccessible page and whose
// rows are padded, at the smallest accepted sizes and at widths of the form 4k + 2 (the
// last strip two columns wider), none a multiple of 32: byte for byte the per-tile
// model, with a mask of the rounded-up quarter size and one a row short, and without.
TEST_F(LumaFilter, PlanesAtPageEndsEqualThePerTileModel) {
  using zaza_test::PageEndImage;
  const cv::Size sizes[] = {{24, 12}, {26, 12}, {28, 14}, {30, 14}, {34, 16}, {66, 34}, {1938, 1082}};
  LogCapture log;
  uint32_t seed = 500;
  for (const cv::Size& s : sizes) {
    PageEndImage src(s.height, s.width, CV_8UC1, 13), guide(s.height, s.width, CV_8UC1, 7);
    zaza_test::fillRandom(src.mat(), seed++);
    zaza_test::fillRandom(guide.mat(), seed++);
    for (int maskRows : {0, (s.height + 3) / 4, s.height / 4}) {
      PageEndImage mask(maskRows, (s.width + 3) / 4, CV_8UC1, 5);
      zaza_test::fillRandom(mask.mat(), seed++);
      for (int n : {1, 2}) {
        PageEndImage dst(s.height, s.width, CV_8UC1, 3);
        cv::Mat out = dst.mat();
        LynDTFilter f;
        f.filter(guide.mat(), src.mat(), cv::noArray(), out, cv::noArray(), 2.0, 30.0, 1, 1, mask.mat(), n, false);
        ASSERT_EQ(dst.mat().data, out.data) << s;
        const zaza_test::ModelParams p{2.0, 30.0, n};
        EXPECT_TRUE(same(zaza_test::lumaModel(guide.mat(), src.mat(), mask.mat(), p, f), out))
            << s << " mask rows " << maskRows << " n " << n;
      }
    }
  }
}

TEST_F(LumaFilter, ConstantPlaneIsUnchanged) {
  LogCapture log;
  LynDTFilter f;
  for (int value : {0, 77, 255}) {
    const cv::Mat src(64, 96, CV_8UC1, cv::Scalar(value));
    const cv::Mat guide = randomPlane(64, 96, CV_8UC1, 3u + value);
    for (int n : {1, 2}) {
      EXPECT_TRUE(same(src, filterY(f, guide, src, quarterMask(src, 4u + value), 1.0, 1.0, n)));
      EXPECT_TRUE(same(src, filterY(f, guide, src, cv::Mat(), 40.0, 200.0, n)));
    }
  }
}

// A guide whose every link differs by 255 cuts every link for a range sigma of 2 or
// less: the output is the input. A mask scales the exponent down; bytes of 18 and more
// still cut, 17 lets a link through.
TEST_F(LumaFilter, CheckerboardGuideCutsEveryLink) {
  LogCapture log;
  LynDTFilter f;
  const cv::Mat src = randomPlane(60, 88, CV_8UC1, 5);
  cv::Mat guide(60, 88, CV_8UC1);
  for (int y = 0; y < guide.rows; ++y) {
    for (int x = 0; x < guide.cols; ++x) guide.at<uchar>(y, x) = static_cast<uchar>(255 * ((x + y) & 1));
  }
  for (int n : {1, 2}) {
    for (double sigmaRange : {1.0, 2.0}) {
      EXPECT_TRUE(same(src, filterY(f, guide, src, cv::Mat(), 10.0, sigmaRange, n))) << n << " " << sigmaRange;
      EXPECT_TRUE(same(src, filterY(f, guide, src, quarterMask(src, 6, 18), 10.0, sigmaRange, n)));
    }
  }
  const cv::Mat weak(15, 22, CV_8UC1, cv::Scalar(17));
  EXPECT_FALSE(same(src, filterY(f, guide, src, weak, 10.0, 2.0, 1)));
}

TEST_F(LumaFilter, IterationsAndSigmasAreClamped) {
  LogCapture log;
  LynDTFilter f;
  const cv::Mat src = noisyPlane(48, 64, 7), guide = noisyPlane(48, 64, 8), mask = quarterMask(src, 9);
  const cv::Mat one = filterY(f, guide, src, mask, 3.0, 9.0, 1);
  EXPECT_TRUE(same(one, filterY(f, guide, src, mask, 3.0, 9.0, 0)));
  EXPECT_TRUE(same(one, filterY(f, guide, src, mask, 3.0, 9.0, -3)));
  EXPECT_TRUE(same(filterY(f, guide, src, mask, 3.0, 9.0, 12), filterY(f, guide, src, mask, 3.0, 9.0, 15)));
  EXPECT_TRUE(same(filterY(f, guide, src, mask, 3.0, 9.0, 12), filterY(f, guide, src, mask, 3.0, 9.0, 1 << 30)));

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const cv::Mat unit = filterY(f, guide, src, mask, 1.0, 1.0, 2);
  for (double s : {0.5, 0.0, -4.0, nan}) {
    EXPECT_TRUE(same(unit, filterY(f, guide, src, mask, s, 1.0, 2))) << s;
    EXPECT_TRUE(same(unit, filterY(f, guide, src, mask, 1.0, s, 2))) << s;
  }
  EXPECT_FALSE(same(unit, filterY(f, guide, src, mask, 1.5, 1.0, 2)));
}

// dstY may be srcY or the guide: each is read completely before the first output row
// is written.
TEST_F(LumaFilter, InPlaceAndIntoTheGuide) {
  LogCapture log;
  const cv::Mat src = noisyPlane(80, 120, 11), guide = noisyPlane(80, 120, 12), mask = quarterMask(src, 13);
  LynDTFilter f;
  const cv::Mat expected = filterY(f, guide, src, mask, 4.0, 12.0, 2);

  cv::Mat inPlace = src.clone();
  f.filter(guide, inPlace, cv::noArray(), inPlace, cv::noArray(), 4.0, 12.0, 1, 1, mask, 2, false);
  EXPECT_TRUE(same(expected, inPlace));

  cv::Mat guideInOut = guide.clone();
  const uchar* pixels = guideInOut.data;
  f.filter(guideInOut, src, cv::noArray(), guideInOut, cv::noArray(), 4.0, 12.0, 1, 1, mask, 2, false);
  EXPECT_EQ(pixels, guideInOut.data);
  EXPECT_TRUE(same(expected, guideInOut));

  // Self-guided in place: source, guide and destination one image.
  cv::Mat all = src.clone();
  f.filter(all, all, cv::noArray(), all, cv::noArray(), 4.0, 12.0, 1, 1, mask, 2, false);
  EXPECT_TRUE(same(filterY(f, src, src, mask, 4.0, 12.0, 2), all));

  // A destination view of a larger image keeps its pixels.
  cv::Mat host(100, 140, CV_8UC1, cv::Scalar(9));
  cv::Mat view = host(cv::Rect(10, 10, 120, 80));
  f.filter(guide, src, cv::noArray(), view, cv::noArray(), 4.0, 12.0, 1, 1, mask, 2, false);
  EXPECT_TRUE(same(expected, host(cv::Rect(10, 10, 120, 80))));
  EXPECT_EQ(0, cv::countNonZero(host.row(0) != 9));
}

// One object over calls of different sizes, with and without a mask, gives what a fresh
// object gives; a smaller call works in the buffers of a larger one.
TEST_F(LumaFilter, ObjectReuse) {
  LogCapture log;
  LynDTFilter reused;
  const struct {
    int w, h;
    bool masked;
  } calls[] = {{160, 120, true}, {160, 120, false}, {96, 62, true}, {96, 62, false}, {200, 150, true}, {64, 40, false}};
  for (const auto& c : calls) {
    const cv::Mat src = noisyPlane(c.h, c.w, 40u + c.w), guide = noisyPlane(c.h, c.w, 50u + c.w);
    const cv::Mat mask = c.masked ? quarterMask(src, 60u + c.w) : cv::Mat();
    LynDTFilter fresh;
    EXPECT_TRUE(same(filterY(fresh, guide, src, mask, 5, 15, 2), filterY(reused, guide, src, mask, 5, 15, 2)))
        << c.w << "x" << c.h << " " << c.masked;
  }

  LynDTFilter f;
  const cv::Mat big = noisyPlane(120, 160, 70), small = noisyPlane(62, 96, 71);
  filterY(f, big, big, quarterMask(big, 72), 3, 10, 1);
  const uchar* pixels[4] = {f._interleavedImg.data, f._alphaMaskHort.data, f._alphaMaskVert.data, f._maskRing.data};
  filterY(f, small, small, quarterMask(small, 73), 3, 10, 1);
  const uchar* after[4] = {f._interleavedImg.data, f._alphaMaskHort.data, f._alphaMaskVert.data, f._maskRing.data};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pixels[i], after[i]) << i;
}

TEST_F(LumaFilter, LogsTheThreeTimes) {
  LogCapture log;
  LynDTFilter f;
  const cv::Mat src = noisyPlane(48, 64, 80);
  filterY(f, src, src, cv::Mat(), 3, 10, 1);
  const std::vector<zaza_test::LogLine> lines = log.lines();
  ASSERT_EQ(3u, lines.size());
  const char* prefixes[] = {"\t\tfilter: DTF Y: ", "\t\tfilter: DTF VU: ", "\t\tfilter: DTF Y+VU: "};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(6, lines[i].priority);
    EXPECT_EQ("zq", lines[i].tag);
    EXPECT_EQ(0u, lines[i].message.rfind(prefixes[i], 0)) << lines[i].message;
    EXPECT_NE(std::string::npos, lines[i].message.find(" ms\n")) << lines[i].message;
  }
}

// Inputs the luma half cannot filter: one line naming the check, and srcY copied into
// dstY (a srcY of another type leaves dstY as it was); the smallest sizes filter.
TEST_F(LumaFilter, InputsThatDoNotFit) {
  const cv::Mat fine = noisyPlane(12, 24, 90);
  const struct {
    const char* what;
    cv::Mat guide, src, mask;
    bool filters;
  } cases[] = {
      {"24 x 12", fine, fine, cv::Mat(), true},
      {"28 x 14", noisyPlane(14, 28, 91), noisyPlane(14, 28, 91), cv::Mat(), true},
      {"22 x 12", noisyPlane(12, 22, 92), noisyPlane(12, 22, 92), cv::Mat(), false},
      {"24 x 14", noisyPlane(14, 24, 93), noisyPlane(14, 24, 93), cv::Mat(), false},
      {"odd width", noisyPlane(12, 25, 94), noisyPlane(12, 25, 94), cv::Mat(), false},
      {"odd height", noisyPlane(13, 24, 95), noisyPlane(13, 24, 95), cv::Mat(), false},
      {"empty", cv::Mat(), cv::Mat(0, 0, CV_8UC1), cv::Mat(), false},
      {"other guide size", noisyPlane(14, 28, 96), fine, cv::Mat(), false},
      {"guide CV_8UC2", cv::Mat(12, 24, CV_8UC2, cv::Scalar(1, 2)), fine, cv::Mat(), false},
      {"mask CV_16S", fine, fine, cv::Mat(3, 6, CV_16SC1, cv::Scalar(1)), false},
      {"srcY CV_8UC2", fine, cv::Mat(12, 24, CV_8UC2, cv::Scalar(1, 2)), cv::Mat(), false},
  };
  for (const auto& c : cases) {
    LogCapture log;
    LynDTFilter f;
    cv::Mat dst(5, 5, CV_8UC1, cv::Scalar(3));
    const cv::Mat before = dst.clone();
    f.filter(c.guide, c.src, cv::noArray(), dst, cv::noArray(), 2.0, 30.0, 1, 1, c.mask, 1, false);
    const std::vector<zaza_test::LogLine> faults = log.find("not filtered");
    if (c.filters) {
      EXPECT_TRUE(faults.empty()) << c.what;
      EXPECT_FALSE(same(c.src, dst)) << c.what;
      continue;
    }
    ASSERT_EQ(1u, faults.size()) << c.what;
    EXPECT_EQ("zq", faults[0].tag);
    EXPECT_EQ(3u, log.find(" ms\n").size()) << c.what;  // the timing lines stay
    if (c.src.type() == CV_8UC1) {
      EXPECT_TRUE(same(c.src, dst)) << c.what;
    } else {
      EXPECT_TRUE(same(before, dst)) << c.what;
    }
  }
}

}  // namespace
