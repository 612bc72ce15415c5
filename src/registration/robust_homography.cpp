#include "registration/robust_homography.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>
#include <utility>

#include "platform/android_log.h"
#include "engine/elapsed_ms.h"
#include "registration/homography_fit.h"
#include "registration/random_sampler.h"

namespace zaza {
namespace {

constexpr const char* kTag = "zq";
constexpr int kMaxIterations = 2876;  // the bound at the lowest inlier ratio, 0.2
constexpr int kSampleSize = 4;
constexpr int kLocalSampleSize = 20;
constexpr int kLocalPasses = 3;
constexpr int kLocalMinInliers = 101;

// Swaps entries k and uniform(k, end) of list for k = 0 .. count - 1.
void partialShuffle(uint16_t* list, int count, int end, RandomSampler& sampler) {
  for (int k = 0; k < count; ++k) std::swap(list[k], list[sampler.uniform(k, end)]);
}

void pointAt(lynCorrespondences& corr, const uint16_t* indices, int count) {
  corr.indices = indices;
  corr.numIndices = static_cast<uint32_t>(count);
}

}  // namespace

int homographyIterationBound(double q) {
  constexpr double kLogFailure = -4.605170185988091;  // ln(0.01)
  const double ratio = std::max(q, 0.2);
  return static_cast<int>(std::ceil(kLogFailure / std::log(1.0 - std::pow(ratio, 4.0))));
}

bool LocalOptimizedMsac(lynCorrespondences& corr, const std::vector<uint16_t>& allIndices,
                        const std::vector<uint16_t>& inliers, int inlierCount, float& score,
                        std::vector<uint16_t>& bestInliers, int& bestCount) {
  static constexpr float kThresholds[] = {1.2f, 1.1f, 1.0f};
  pointAt(corr, allIndices.data(), static_cast<int>(allIndices.size()));
  // Samples of 20 need at least 20 inliers to draw from.
  if (inlierCount < kLocalSampleSize) return false;
  std::vector<uint16_t> working(inliers.begin(), inliers.begin() + inlierCount);
  std::vector<uint16_t> scratch(std::max<size_t>(corr.numPoints, allIndices.size()));
  float H[9];
  RandomSampler sampler;
  float accumulated = 0.0f;  // never reset: each evaluation continues the previous result
  int count = 0;
  bool improved = false;
  const double minCount = 0.8 * inlierCount;

  for (int pass = 0; pass < kLocalPasses; ++pass) {
    partialShuffle(working.data(), kLocalSampleSize, inlierCount, sampler);
    pointAt(corr, working.data(), kLocalSampleSize);
    fitHomography(corr, H);
    pointAt(corr, allIndices.data(), static_cast<int>(allIndices.size()));
    for (float threshold : kThresholds) {
      lynGeomHomographyEvaluateMsacf32(&corr, H, threshold, scratch.data(), &count, &accumulated);
      if (accumulated < score && count >= minCount) {
        score = accumulated;
        bestCount = count;
        bestInliers = scratch;
        improved = true;
      }
    }
  }
  return improved;
}

cv::Mat findHomography(const std::vector<cv::Point2f>& points1, const std::vector<cv::Point2f>& points2, int method,
                       cv::Mat& mask) {
  const int64_t t0 = cv::getTickCount();
  const int n = static_cast<int>(points1.size());
  if (n < kSampleSize) return cv::Mat();

  std::vector<uint16_t> indices(n);
  std::iota(indices.begin(), indices.end(), uint16_t{0});
  lynCorrespondences corr{reinterpret_cast<const float*>(points1.data()),
                          reinterpret_cast<const float*>(points2.data()),
                          2,
                          2,
                          static_cast<uint32_t>(n),
                          indices.data(),
                          static_cast<uint32_t>(n)};
  // Current, best and previous best inliers; they trade storage instead of copying.
  std::vector<uint16_t> current(n), best(n), previous(n);
  int bestCount = 0, previousCount = 0;
  float bestScore = FLT_MAX;
  int bound = kMaxIterations;
  int iterations = 0;
  RandomSampler sampler;
  float H[9];
  const int64_t t1 = cv::getTickCount();

  uint16_t* const sample = indices.data();
  uint16_t* const rest = indices.data() + kSampleSize;
  do {
    partialShuffle(sample, kSampleSize, n, sampler);
    int sampleCount = 0, restCount = 0;
    if (method == kHomographyRansac) {
      pointAt(corr, sample, kSampleSize);
      fitHomography(corr, H);
      if (lynGeomHomographyEvaluatef32(&corr, H, current.data(), &sampleCount) == 0) {
        pointAt(corr, rest, n - kSampleSize);
        lynGeomHomographyEvaluatef32(&corr, H, current.data() + kSampleSize, &restCount);
        const int total = kSampleSize + restCount;
        if (total > bestCount) {
          std::swap(current, best);
          bestCount = total;
          bound = homographyIterationBound(static_cast<double>(total) / n);
        }
      }
    } else if (method == kHomographyMsac || method == kHomographyMsacLo) {
      pointAt(corr, sample, kSampleSize);
      fitHomography(corr, H);
      float score = 0.0f;
      if (lynGeomHomographyEvaluateMsacf32(&corr, H, 1.0f, current.data(), &sampleCount, &score) == 0) {
        pointAt(corr, rest, n - kSampleSize);
        lynGeomHomographyEvaluateMsacf32(&corr, H, 1.0f, current.data() + kSampleSize, &restCount, &score);
        const int total = kSampleSize + restCount;
        if (score < bestScore) {
          std::swap(previous, best);  // previous <- best
          std::swap(best, current);   // best <- current, current <- old previous
          previousCount = bestCount;
          bestCount = total;
          bestScore = score;
        } else if (total > bestCount) {
          bound = std::max(2, homographyIterationBound(static_cast<double>(bestCount) / n));
        }
      }
    }
    ++iterations;
  } while (iterations < bound);
  const int64_t t2 = cv::getTickCount();
  __android_log_print(ZAZA_LOG_ERROR, kTag,
                      "\t\t\t\tfindHomography: Number of iterations = %d, Number of inliers = %d\n\n", iterations,
                      bestCount);

  if (method == kHomographyMsacLo && bestCount >= kLocalMinInliers) {
    std::vector<uint16_t> refined(n);
    int refinedCount = 0;
    bool previousImproved = false;
    if (previousCount >= kLocalMinInliers &&
        LocalOptimizedMsac(corr, indices, previous, previousCount, bestScore, refined, refinedCount)) {
      std::swap(previous, refined);
      previousCount = refinedCount;
      previousImproved = true;
    }
    if (LocalOptimizedMsac(corr, indices, best, bestCount, bestScore, refined, refinedCount)) {
      std::swap(best, refined);
      bestCount = refinedCount;
    } else if (previousImproved) {
      std::swap(best, previous);
      bestCount = previousCount;
    }
  }
  const int64_t t3 = cv::getTickCount();
  __android_log_print(ZAZA_LOG_ERROR, kTag, "\t\t\t\tfindHomography After Lo:  Number of inliers = %d\n\n", bestCount);

  mask = cv::Mat::zeros(n, 1, CV_8U);
  cv::Mat result;
  if (bestCount >= 1) {
    pointAt(corr, best.data(), bestCount);
    // Inliers that all lie on one line (or one point) determine no homography: no model.
    if (fitHomography(corr, H) != HomographyFit::kDegenerate) {
      for (int k = 0; k < bestCount; ++k) mask.at<uint8_t>(best[k]) = 1;
      cv::Mat(3, 3, CV_32F, H).convertTo(result, CV_64F);
    }
  }
  const int64_t t4 = cv::getTickCount();
  __android_log_print(ZAZA_LOG_ERROR, kTag, "\t\t%s: Init: %.2f ms\n", "findHomography", msBetween(t0, t1));
  __android_log_print(ZAZA_LOG_ERROR, kTag, "\t\t%s: GeoHomography: %.2f ms\n", "findHomography", msBetween(t1, t2));
  __android_log_print(ZAZA_LOG_ERROR, kTag, "\t\t%s: LocalOptimizedMsac: %.2f ms\n", "findHomography",
                      msBetween(t2, t3));
  __android_log_print(ZAZA_LOG_ERROR, kTag, "\n\t\t%s: Total: %.2f ms\n\n", "findHomography", msBetween(t0, t4));
  return result;
}

}  // namespace zaza
