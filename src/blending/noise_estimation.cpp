#include "blending/noise_estimation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "blending/noise_sample_rows.h"

namespace zaza {
namespace {

constexpr int kBins = kDifferenceBins;

// Adds |frame - reference| of every grid sample to histogram row `row`.
void countDifferences(const cv::Mat& frame, const cv::Mat& reference, cv::Mat& hist, int row) {
  std::array<int32_t, kDifferenceBanks * kBins> banks{};
  for (int y = 0; y < reference.rows; y += 4) {
    // The next grid row is fetched while this one is counted.
    const bool ahead = y + 4 < reference.rows;
    countSampledDifferencesPerRow(frame.ptr<uchar>(y), reference.ptr<uchar>(y), reference.cols, banks.data(),
                                  ahead ? frame.ptr<uchar>(y + 4) : nullptr,
                                  ahead ? reference.ptr<uchar>(y + 4) : nullptr);
  }
  int* counts = hist.ptr<int>(row);
  for (int bank = 0; bank < kDifferenceBanks; ++bank) {
    for (int k = 0; k < kBins; ++k) counts[k] += banks[static_cast<size_t>(bank * kBins + k)];
  }
}

// Median of the measures of rows first .. numRows - 1: index floor(m / 2) of the m
// sorted values, the upper middle for even m.
float medianMeasure(const cv::Mat& hist, int first, int numRows, int samples, float fraction, float scale) {
  std::vector<float> values;
  values.reserve(static_cast<size_t>(std::max(numRows - first, 0)));
  for (int i = first; i < numRows; ++i)
    values.push_back(truncatedSecondMoment(hist.ptr<int>(i), samples, fraction, scale));
  if (values.empty()) return 0.0f;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

cv::Size noiseSampleGrid(cv::Size region) {
  return cv::Size(static_cast<int>(std::ceil(region.width * 0.25)), static_cast<int>(std::ceil(region.height * 0.25)));
}

float truncatedSecondMoment(const int* counts, int samples, float fraction, float scale) {
  const float total = static_cast<float>(samples);
  float cum = 0.0f;
  float m2 = 0.0f;
  int k = 0;
  // The walk stops at the bin where the cumulative share reaches the fraction; the
  // counts of a row total `samples`, so it always does well before the last bin.
  for (; k < kBins; ++k) {
    const float p = static_cast<float>(counts[k]) / total;
    const float fk = static_cast<float>(k);
    cum = cum + p;
    m2 = std::fmaf(p * fk, fk, m2);
    if (!(cum < fraction)) break;
  }
  const float last = static_cast<float>(std::min(k, kBins - 1));
  // The last bin counted only up to the fraction: its excess over the fraction taken off.
  const float excess = -(cum - fraction) * last;
  return std::fmaf(excess, last, m2) * scale;
}

float ComputerPerImageVarianceFromHist(cv::Mat& hist, unsigned int numFrames, unsigned int, cv::Size sampleGrid,
                                       float fraction, float scale) {
  return medianMeasure(hist, 1, static_cast<int>(numFrames), sampleGrid.width * sampleGrid.height, fraction, scale);
}

float getNoiseVarianceFromImageSet(const std::vector<cv::Mat>& lumaCrops) {
  const int n = static_cast<int>(lumaCrops.size());
  const cv::Mat& anchor = lumaCrops[0];
  cv::Mat diffHistogram = cv::Mat::zeros(n, kBins, CV_32S);
  for (int i = 1; i < n; ++i) countDifferences(lumaCrops[i], anchor, diffHistogram, i);
  const cv::Size grid = noiseSampleGrid(anchor.size());
  const unsigned int frames = static_cast<unsigned int>(n);
  float v = ComputerPerImageVarianceFromHist(diffHistogram, frames, 0, grid, 0.5f, 16.1f);
  if (v == 0.0f) v = ComputerPerImageVarianceFromHist(diffHistogram, frames, 0, grid, 0.8f, 6.3f);
  if (v == 0.0f) v = 25.0f;
  return sigmaOfVariance(v);
}

float estimateNoiseSigma(const std::vector<cv::Mat>& lumaCrops, const cv::Mat& blendedY) {
  const int n = static_cast<int>(lumaCrops.size());
  cv::Mat diffHistogram = cv::Mat::zeros(n, kBins, CV_32S);
  for (int i = 0; i < n; ++i) countDifferences(lumaCrops[i], blendedY, diffHistogram, i);
  const cv::Size grid = noiseSampleGrid(blendedY.size());
  return medianMeasure(diffHistogram, 0, n, grid.width * grid.height, 0.8f, 6.3f);
}

float sigmaOfVariance(float variance) { return std::sqrt(variance < 0.0f ? 0.0f : variance); }

}  // namespace zaza
