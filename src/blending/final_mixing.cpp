/*
 * Applies the two endings to whole planes by cutting them into bands of rows and passing every row
 * to the kernels of final_mixing_rows. The run functions check types and sizes first, then give
 * runBands one callback for luma and one for chroma, and each callback turns its band into row
 * numbers for the matching per-plane function. Bands write to the shared output without a lock:
 * their row ranges do not overlap, and a row is computed from the same row of the other images.
 * The output is also an input, so each row must be processed exactly once per call.
 */
#include "blending/final_mixing.h"

#include "blending/final_mixing_rows.h"

namespace zaza {
namespace {

// Both the split in mixingBand and the index arithmetic in runBands depend on this value.
constexpr int kBands = 8;

// Eight luma bands, then eight chroma bands, each on a thread of its own.
void runBands(int lumaRows, int chromaRows, const std::function<void(const cv::Range&)>& luma,
              const std::function<void(const cv::Range&)>& chroma, const ThreadStarter& start) {
  // Indices 0 to 7 are luma and 8 to 15 chroma, so index 11 is chroma band 3. The lambda holds
  // references to the callbacks, which must outlive the last band.
  fanOut(
      2 * kBands,
      [&](int band) {
        if (band < kBands) {
          luma(mixingBand(lumaRows, band));
        } else {
          chroma(mixingBand(chromaRows, band - kBands));
        }
      },
      start);
}

// The rows to walk in a plane: none when it has no pixels. A plane without columns
// may come without a data pointer, and walking its rows would offset a null pointer.
int rowsToWalk(const cv::Mat& m) { return m.empty() ? 0 : m.rows; }

}  // namespace

cv::Range mixingBand(int rows, int band) {
  // With 21 rows q is 2: bands 0 to 6 cover rows 0 to 13 and band 7 takes rows 14 to 20. Below 8
  // rows q is 0, so band 7 does everything and the others are empty.
  const int q = rows / kBands;
  return cv::Range(band * q, band == kBands - 1 ? rows : (band + 1) * q);
}

void AnchorDstAverageY(cv::Mat& dst, const cv::Mat& anchor, unsigned rowStart, unsigned, unsigned rowEnd, unsigned) {
  const unsigned int n = static_cast<unsigned int>(dst.cols);
  for (unsigned y = rowStart; y < rowEnd; ++y) {
    anchorAverageRow(dst.ptr(static_cast<int>(y)), anchor.ptr(static_cast<int>(y)), n);
  }
}

void AnchorDstAverageVU(cv::Mat& dst, const cv::Mat& anchor, unsigned rowStart, unsigned, unsigned rowEnd, unsigned) {
  // cols counts V,U pairs while the kernel counts bytes, hence the factor 2.
  const unsigned int n = 2 * static_cast<unsigned int>(dst.cols);
  for (unsigned y = rowStart; y < rowEnd; ++y) {
    anchorAverageRow(dst.ptr(static_cast<int>(y)), anchor.ptr(static_cast<int>(y)), n);
  }
}

void SpatioTemporalDenoiseBalanceY(cv::Mat& dst, const std::vector<cv::Mat>& frames, const cv::Mat& weightMask,
                                   unsigned frameIndex, unsigned keepWeight, unsigned mixWeight, unsigned rowStart,
                                   unsigned colStart, unsigned rowEnd, unsigned colEnd) {
  const cv::Mat& anchor = frames[frameIndex];
  const cv::Mat& denoised = frames[frameIndex + 1];
  for (unsigned y = rowStart; y < rowEnd; ++y) {
    const int row = static_cast<int>(y);
    // Four luma rows share a map row: rows 4 to 7 read row 1.
    balanceLumaRow(dst.ptr(row), anchor.ptr(row), denoised.ptr(row), weightMask.ptr(row >> 2), keepWeight, mixWeight,
                   colStart, colEnd);
  }
}

void SpatioTemporalDenoiseBalanceVU(cv::Mat& dst, const std::vector<cv::Mat>& frames, const cv::Mat& weightMask,
                                    unsigned frameIndex, unsigned keepWeight, unsigned mixWeight, unsigned rowStart,
                                    unsigned colStart, unsigned rowEnd, unsigned colEnd) {
  const cv::Mat& anchor = frames[frameIndex];
  const cv::Mat& denoised = frames[frameIndex + 1];
  for (unsigned y = rowStart; y < rowEnd; ++y) {
    const int row = static_cast<int>(y);
    // Chroma has half the luma's rows, so the shift is 1: chroma row 5 reads map row 2, as luma
    // rows 10 and 11 do.
    balanceChromaRow(dst.ptr(row), anchor.ptr(row), denoised.ptr(row), weightMask.ptr(row >> 1), keepWeight, mixWeight,
                     colStart, colEnd);
  }
}

void runAnchorAveraging(cv::Mat& outY, cv::Mat& outVU, const cv::Mat& anchorY, const cv::Mat& anchorVU,
                        const ThreadStarter& start) {
  // The kernels work on bare pointers without bounds, so a smaller anchor would be read past its
  // end. The check comes before any band starts.
  CV_Assert(outY.type() == CV_8UC1 && anchorY.type() == CV_8UC1 && outY.size() == anchorY.size());
  CV_Assert(outVU.type() == CV_8UC2 && anchorVU.type() == CV_8UC2 && outVU.size() == anchorVU.size());
  const unsigned lumaCols = static_cast<unsigned>(outY.cols), chromaCols = static_cast<unsigned>(outVU.cols);
  runBands(
      rowsToWalk(outY), rowsToWalk(outVU),
      [&](const cv::Range& r) {
        AnchorDstAverageY(outY, anchorY, static_cast<unsigned>(r.start), 0, static_cast<unsigned>(r.end), lumaCols);
      },
      [&](const cv::Range& r) {
        AnchorDstAverageVU(outVU, anchorVU, static_cast<unsigned>(r.start), 0, static_cast<unsigned>(r.end),
                           chromaCols);
      },
      start);
}

void runSpatioTemporalBalancing(cv::Mat& outY, cv::Mat& outVU, const std::vector<cv::Mat>& lumaCrops,
                                const std::vector<cv::Mat>& chromaCrops, const cv::Mat& weightMap, unsigned keepWeight,
                                unsigned mixWeight, const ThreadStarter& start) {
  CV_Assert(lumaCrops.size() >= 2 && chromaCrops.size() >= 2);
  CV_Assert(outY.type() == CV_8UC1 && outVU.type() == CV_8UC2 && weightMap.type() == CV_8UC1);
  for (size_t i = 0; i < 2; ++i) {
    CV_Assert(lumaCrops[i].type() == CV_8UC1 && lumaCrops[i].size() == outY.size());
    CV_Assert(chromaCrops[i].type() == CV_8UC2 && chromaCrops[i].size() == outVU.size());
  }
  // The map must cover every pixel it is read at.
  CV_Assert(outY.rows == 0 || outY.cols == 0 ||
            (weightMap.rows >= (outY.rows + 3) / 4 && weightMap.cols >= (outY.cols + 3) / 4));
  // The division rounds up for odd sizes: with 5 chroma columns the last one, 4, reads map column
  // 2, so 3 columns are needed. A larger map is accepted.
  CV_Assert(outVU.rows == 0 || outVU.cols == 0 ||
            (weightMap.rows >= (outVU.rows + 1) / 2 && weightMap.cols >= (outVU.cols + 1) / 2));
  const unsigned lumaCols = static_cast<unsigned>(outY.cols), chromaCols = static_cast<unsigned>(outVU.cols);
  runBands(
      rowsToWalk(outY), rowsToWalk(outVU),
      [&](const cv::Range& r) {
        // Index 0 selects crop 0 as the raw anchor and crop 1 as the denoised one.
        SpatioTemporalDenoiseBalanceY(outY, lumaCrops, weightMap, 0, keepWeight, mixWeight,
                                      static_cast<unsigned>(r.start), 0, static_cast<unsigned>(r.end), lumaCols);
      },
      [&](const cv::Range& r) {
        SpatioTemporalDenoiseBalanceVU(outVU, chromaCrops, weightMap, 0, keepWeight, mixWeight,
                                       static_cast<unsigned>(r.start), 0, static_cast<unsigned>(r.end), chromaCols);
      },
      start);
}

}  // namespace zaza
