// The chroma half of the filter through LynDTFilter::filter: work-image geometry, the
// plain per-tile model over odd and even sizes, the identity guide, OpenCV's filter,
// aliasing, reuse of the luma half's work images, and the checks of the inputs.
#include <gtest/gtest.h>

#include <opencv2/ximgproc.hpp>

#include "denoise/dt_filter.h"
#include "denoise/filter_planes.h"
#include "denoise/lane_images.h"
#include "denoise/mask_ring.h"
#include "denoise/tile_filter_model.h"
#include "support/log_capture.h"
#include "support/serial_opencv.h"

namespace {

// OpenCV's own threads stay out of the thread sanitizer's way.
class ChromaFilter : public zaza_test::SerialOpenCV {};

using zaza::LynDTFilter;
using zaza_test::LogCapture;
using zaza_test::noisyPlane;
using zaza_test::randomPlane;

bool same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// One frame: a luma plane (also the guide) of twice the chroma size, and its VU plane.
struct Frame {
  cv::Mat y, vu, mask;
  Frame(int pairs, int rows, uint64_t seed)
      : y(noisyPlane(2 * rows, 2 * pairs, seed)),
        vu(noisyPlane(rows, pairs, seed + 1, 2)),
        // as the single-frame mask is made: a quarter of the luma size, truncated
        mask(randomPlane(2 * rows / 4, 2 * pairs / 4, CV_8UC1, seed + 2)) {}
};

cv::Mat filterVU(LynDTFilter& f, const Frame& fr, const cv::Mat& mask, double s, double r, int n) {
  cv::Mat dstY, dstVU;
  f.filter(fr.y, fr.y, fr.vu, dstY, dstVU, 2.0, 10.0, s, r, mask, n, false);
  return dstVU;
}

TEST_F(ChromaFilter, WorkImageSizes) {
  LogCapture log;
  LynDTFilter f;
  const Frame fr(960, 540, 1);
  cv::Mat dstY, dstVU;
  f.filter(fr.y, fr.y, fr.vu, dstY, dstVU, 3, 10, 3, 10, fr.mask, 1, false);
  EXPECT_EQ(cv::Size(960, 540), dstVU.size());
  EXPECT_EQ(CV_8UC2, dstVU.type());
  EXPECT_EQ(cv::Size(486, 276), f._interleavedImg.size());
  EXPECT_EQ(cv::Size(486, 275), f._alphaMaskVert.size());
  EXPECT_EQ(cv::Size(485, 276), f._alphaMaskHort.size());
  EXPECT_EQ(cv::Size(486, zaza::kMaskRingRows), f._maskRing.size());
}

// Byte for byte what every tile filtered alone gives (the middle row and pair of an odd
// size from the top and left tiles, every row of an odd tile height filtered), with and
// without a mask one row or column short; each call twice.
TEST_F(ChromaFilter, EqualsThePerTileModel) {
  const struct {
    int pairs, rows;
  } sizes[] = {{15, 12},  {15, 13}, {15, 15}, {15, 17},  {15, 27},   {15, 29},  {15, 541},
               {15, 542}, {12, 13}, {13, 13}, {961, 13}, {961, 541}, {960, 542}};
  LogCapture log;
  for (const auto& s : sizes) {
    const Frame fr(s.pairs, s.rows, 100u + s.rows + 7u * s.pairs);
    for (bool masked : {false, true}) {
      for (int n : {1, 2}) {
        const zaza_test::ModelParams p{3.0, 12.0, n};
        const cv::Mat m = masked ? fr.mask : cv::Mat();
        LynDTFilter f;
        const cv::Mat expected = zaza_test::chromaModel(fr.y, fr.vu, m, p, f);
        for (int round = 0; round < 2; ++round) {
          EXPECT_TRUE(same(expected, filterVU(f, fr, m, p.sigmaSpatial, p.sigmaRange, n)))
              << s.pairs << "x" << s.rows << " mask " << masked << " n " << n << " round " << round;
        }
      }
    }
  }
}

// The chroma half on planes whose last byte ends at an inaccessible page and whose rows
// are padded, at the smallest accepted and odd sizes, guided by a luma plane of twice
// the chroma size and by larger ones (the gradient tiles placed from the guide's size):
// byte for byte the per-tile model.
TEST_F(ChromaFilter, PlanesAtPageEndsEqualThePerTileModel) {
  using zaza_test::PageEndImage;
  const cv::Size sizes[] = {{12, 12}, {13, 12}, {12, 13}, {14, 15}, {17, 16}, {33, 29}};
  LogCapture log;
  uint32_t seed = 700;
  for (const cv::Size& s : sizes) {
    for (int larger : {0, 1, 3}) {
      PageEndImage vu(s.height, s.width, CV_8UC2, 11);
      PageEndImage guide(2 * s.height + larger, 2 * s.width + larger, CV_8UC1, 7);
      PageEndImage mask(s.height / 2, s.width / 2, CV_8UC1, 5);
      zaza_test::fillRandom(vu.mat(), seed++);
      zaza_test::fillRandom(guide.mat(), seed++);
      zaza_test::fillRandom(mask.mat(), seed++);
      for (int n : {1, 2}) {
        PageEndImage dst(s.height, s.width, CV_8UC2, 3);
        cv::Mat out = dst.mat(), unusedY;
        LynDTFilter f;
        // (An odd guide is no luma plane: the luma half declines it and copies it.)
        f.filter(guide.mat(), guide.mat(), vu.mat(), unusedY, out, 2.0, 30.0, 2.0, 30.0, mask.mat(), n, false);
        ASSERT_EQ(dst.mat().data, out.data) << s;
        const zaza_test::ModelParams p{2.0, 30.0, n};
        EXPECT_TRUE(same(zaza_test::chromaModel(guide.mat(), vu.mat(), mask.mat(), p, f), out))
            << s << " guide larger by " << larger << " n " << n;
      }
    }
  }
}

// The last row of a plane whose tile height is odd (541 and 542 rows) is filtered too.
TEST_F(ChromaFilter, LastRowOfAnOddTileHeightIsFiltered) {
  LogCapture log;
  for (int rows : {541, 542}) {
    const Frame fr(40, rows, 7u + rows);
    LynDTFilter f;
    const cv::Mat out = filterVU(f, fr, fr.mask, 4, 30, 1);
    EXPECT_GT(cv::norm(out.row(rows - 1), fr.vu.row(rows - 1), cv::NORM_L1), 0) << rows;
  }
}

TEST_F(ChromaFilter, CheckerboardGuideAtEvenSamplesCutsEveryLink) {
  LogCapture log;
  Frame fr(44, 30, 9);
  for (int y = 0; y < fr.y.rows; ++y) {
    for (int x = 0; x < fr.y.cols; ++x) fr.y.at<uchar>(y, x) = static_cast<uchar>(255 * (((x >> 1) + (y >> 1)) & 1));
  }
  LynDTFilter f;
  for (int n : {1, 2}) {
    EXPECT_TRUE(same(fr.vu, filterVU(f, fr, cv::Mat(), 10, 2, n))) << n;
    EXPECT_TRUE(same(fr.vu, filterVU(f, fr, cv::Mat(), 10, 1, n))) << n;
  }
}

TEST_F(ChromaFilter, AgreesWithOpenCV) {
  LogCapture log;
  const Frame fr(960, 540, 321);
  cv::Mat guide;
  cv::resize(fr.y, guide, fr.vu.size(), 0, 0, cv::INTER_NEAREST);  // luma[::2, ::2]
  for (int n : {1, 2}) {
    LynDTFilter f;
    const cv::Mat ours = filterVU(f, fr, cv::Mat(), 4, 6, n);
    cv::Mat theirs, d;
    cv::ximgproc::dtFilter(guide, fr.vu, theirs, 4, 6, cv::ximgproc::DTF_RF, n);
    cv::absdiff(ours, theirs, d);
    double mx = 0;
    cv::minMaxLoc(d.reshape(1), nullptr, &mx);
    EXPECT_LT(cv::mean(d.reshape(1))[0], 0.15) << n;
    EXPECT_LE(mx, 2) << n;
  }
}

TEST_F(ChromaFilter, InPlaceEmptyAndGuidedByTheFilteredLuma) {
  LogCapture log;
  const Frame fr(120, 80, 31);
  LynDTFilter f;
  const cv::Mat expected = filterVU(f, fr, fr.mask, 4, 12, 2);

  cv::Mat y = fr.y.clone(), vu = fr.vu.clone();
  f.filter(fr.y, y, vu, y, vu, 2.0, 10.0, 4, 12, fr.mask, 2, false);
  EXPECT_TRUE(same(expected, vu));

  // An empty srcVU: dstVU untouched, and the VU line still logged.
  log.clear();
  cv::Mat untouched(3, 3, CV_8UC2, cv::Scalar(5, 6));
  const cv::Mat before = untouched.clone();
  cv::Mat dstY;
  f.filter(fr.y, fr.y, cv::Mat(), dstY, untouched, 2.0, 10.0, 4, 12, fr.mask, 2, false);
  EXPECT_TRUE(same(before, untouched));
  EXPECT_EQ(1u, log.find("\t\tfilter: DTF VU: ").size());

  // dstY the guide's own image: the chroma follows the filtered luma.
  cv::Mat guide = fr.y.clone(), dstVU;
  f.filter(guide, fr.y, fr.vu, guide, dstVU, 2.0, 10.0, 4, 12, fr.mask, 2, false);
  cv::Mat filteredLuma, viaFiltered, unusedY;
  f.filter(fr.y, fr.y, cv::noArray(), filteredLuma, cv::noArray(), 2.0, 10.0, 1, 1, fr.mask, 2, false);
  EXPECT_TRUE(same(filteredLuma, guide));
  f.filter(filteredLuma, fr.y, fr.vu, unusedY, viaFiltered, 2.0, 10.0, 4, 12, fr.mask, 2, false);
  EXPECT_TRUE(same(viaFiltered, dstVU));
  EXPECT_FALSE(same(expected, dstVU));
}

// In place at small sizes, where the plane rows that the bottom tiles pack and the top
// tiles write back lie closest together: each half reads its source completely before
// it writes, so a frame filtered in place (the luma also as its own guide) equals the
// same frame filtered into separate planes.
TEST_F(ChromaFilter, InPlaceAtSmallSizesEqualsSeparatePlanes) {
  LogCapture log;
  const struct { int pairs, rows; } sizes[] = {{12, 12}, {14, 15}, {15, 17}, {20, 27}, {33, 29}};
  for (const auto& s : sizes) {
    const Frame fr(s.pairs, s.rows, 600u + s.rows);
    LynDTFilter f;
    cv::Mat dstY, dstVU;
    f.filter(fr.y, fr.y, fr.vu, dstY, dstVU, 3, 12, 3, 12, fr.mask, 2, false);

    cv::Mat y = fr.y.clone(), vu = fr.vu.clone();
    f.filter(fr.y, y, vu, y, vu, 3, 12, 3, 12, fr.mask, 2, false);
    EXPECT_TRUE(same(dstY, y)) << s.pairs << "x" << s.rows;
    EXPECT_TRUE(same(dstVU, vu)) << s.pairs << "x" << s.rows;

    cv::Mat all = fr.y.clone();
    f.filter(all, all, cv::noArray(), all, cv::noArray(), 3, 12, 1, 1, fr.mask, 2, false);
    EXPECT_TRUE(same(dstY, all)) << s.pairs << "x" << s.rows;
  }
}

// After the luma half of a frame the chroma half works in the luma half's buffers.
TEST_F(ChromaFilter, UsesTheLumaHalfsWorkImages) {
  LogCapture log;
  const Frame fr(960, 540, 41);
  LynDTFilter f;
  cv::Mat dstY, dstVU;
  f.filter(fr.y, fr.y, cv::noArray(), dstY, cv::noArray(), 3, 10, 3, 10, fr.mask, 1, false);
  const uchar* pixels[4] = {f._interleavedImg.data, f._alphaMaskHort.data, f._alphaMaskVert.data, f._maskRing.data};
  f.filter(fr.y, fr.y, fr.vu, dstY, dstVU, 3, 10, 3, 10, fr.mask, 1, false);
  const uchar* after[4] = {f._interleavedImg.data, f._alphaMaskHort.data, f._alphaMaskVert.data, f._maskRing.data};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pixels[i], after[i]) << i;
}

// Inputs the chroma half cannot filter: one line naming the check, and srcVU copied into
// dstVU (a srcVU of another type leaves dstVU as it was).
TEST_F(ChromaFilter, InputsThatDoNotFit) {
  const Frame fine(12, 12, 51), narrow(11, 12, 52), low(12, 11, 53);
  const struct {
    const char* what;
    cv::Mat guide, vu;
    bool filters;
  } cases[] = {
      {"12 x 12", fine.y, fine.vu, true},
      {"11 pairs", narrow.y, narrow.vu, false},
      {"11 rows", low.y, low.vu, false},
      {"guide below twice the tiles", fine.y(cv::Rect(0, 0, 24, 22)), fine.vu, false},
      {"guide CV_8UC2", cv::Mat(24, 24, CV_8UC2, cv::Scalar(1, 2)), fine.vu, false},
      {"srcVU CV_8UC1", fine.y, cv::Mat(12, 12, CV_8UC1, cv::Scalar(1)), false},
  };
  for (const auto& c : cases) {
    LogCapture log;
    LynDTFilter f;
    cv::Mat dstY, dstVU(4, 4, CV_8UC2, cv::Scalar(3, 4));
    const cv::Mat before = dstVU.clone();
    f.filter(c.guide, c.guide.type() == CV_8UC1 ? c.guide : fine.y, c.vu, dstY, dstVU, 2, 10, 2, 30, cv::Mat(), 1,
             false);
    const std::vector<zaza_test::LogLine> faults = log.find("DTF VU not filtered");
    if (c.filters) {
      EXPECT_TRUE(faults.empty()) << c.what;
      EXPECT_FALSE(same(c.vu, dstVU)) << c.what;
      continue;
    }
    ASSERT_EQ(1u, faults.size()) << c.what;
    EXPECT_EQ(3u, log.find(" ms\n").size()) << c.what;
    if (c.vu.type() == CV_8UC2) {
      EXPECT_TRUE(same(c.vu, dstVU)) << c.what;
    } else {
      EXPECT_TRUE(same(before, dstVU)) << c.what;
    }
  }
}

}  // namespace
