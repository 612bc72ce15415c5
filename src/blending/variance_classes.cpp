#include "blending/variance_classes.h"

#include "engine/saturate.h"

namespace zaza {

VarianceThresholds varianceThresholds(float noiseSigma, float lowFactor, float highFactor) {
  const float variance = noiseSigma * noiseSigma;
  return {truncToInt32(variance * lowFactor), truncToInt32(variance * highFactor)};
}

int64_t classifyWindowVariances(const cv::Mat& sums, const cv::Mat& squareSums, float varianceGain,
                                const VarianceThresholds& thresholds, cv::Mat& classes, cv::Mat& marker) {
  const int H = sums.rows - 1, W = sums.cols - 1;
  int64_t count = 0;
  for (int y = 7; y <= H - 9; ++y) {
    const float* sTop = sums.ptr<float>(y - 7);
    const float* sBottom = sums.ptr<float>(y + 8);
    const double* qTop = squareSums.ptr<double>(y - 7);
    const double* qBottom = squareSums.ptr<double>(y + 8);
    uint8_t* cls = classes.ptr<uint8_t>(y);
    uint8_t* mark = marker.ptr<uint8_t>(y);
    for (int x = 7; x <= W - 9; ++x) {
      const int left = x - 7, right = x + 8;
      const float s = ((sTop[left] + sBottom[right]) - sTop[right]) - sBottom[left];
      const double q = ((qTop[left] + qBottom[right]) - qTop[right]) - qBottom[left];
      const float variance = static_cast<float>((q + static_cast<double>((s * s) / -225.0f)) / 224.0);
      const float v = variance * varianceGain;
      cls[x] = varianceClass(v, thresholds);
      if (cls[x] != 0) ++count;
      mark[x] = markerAfter(v, thresholds, mark[x]);
    }
  }
  return count;
}

}  // namespace zaza
