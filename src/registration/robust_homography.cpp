#include "registration/robust_homography.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "engine/elapsed_ms.h"
#include "platform/android_log.h"
#include "registration/homography_evaluate.h"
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
constexpr int kMaxPairs = 65536;  // as many as a 16-bit index can name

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

namespace {

// The inlier lists of the sampling loop and what it knows of the best models. The three
// lists trade storage instead of copying.
struct LoopState {
  explicit LoopState(int n) : current(n), best(n), previous(n) {}
  std::vector<uint16_t> current, best, previous;
  int bestCount = 0;
  int previousCount = 0;      // the best count before the best list last changed (MSAC)
  float bestScore = FLT_MAX;  // MSAC
};

// RANSAC: keeps the model with the most inliers; a new best tightens the iteration
// bound by its own inlier ratio. Returns the number of iterations run.
int ransacLoop(lynCorrespondences& corr, uint16_t* indices, int n, LoopState& s) {
  RandomSampler sampler;
  float H[9];
  int bound = kMaxIterations;
  int iterations = 0;
  do {
    partialShuffle(indices, kSampleSize, n, sampler);
    int sampleCount = 0, restCount = 0;
    pointAt(corr, indices, kSampleSize);
    fitHomography(corr, H);
    if (lynGeomHomographyEvaluatef32(&corr, H, s.current.data(), &sampleCount) == 0) {
      pointAt(corr, indices + kSampleSize, n - kSampleSize);
      lynGeomHomographyEvaluatef32(&corr, H, s.current.data() + kSampleSize, &restCount);
      const int total = kSampleSize + restCount;
      if (total > s.bestCount) {
        std::swap(s.current, s.best);
        s.bestCount = total;
        bound = homographyIterationBound(static_cast<double>(total) / n);
      }
    }
    ++iterations;
  } while (iterations < bound);
  return iterations;
}

// The MSAC score of the pairs corr lists at threshold 1, continuing from `score`, as
// lynGeomHomographyEvaluateMsacf32 gives it; or `bound` itself once the score is known
// not to fall below it (the inliers are then not all listed, but their count is).
float restScore(const lynCorrespondences& corr, const float* H, unsigned short* inliers, int* count, float score,
                float bound) {
  *count = 0;
  const float divisor = static_cast<float>(corr.numIndices);
#if defined(ZAZA_EVALUATE_AVX2)
  const bool complete = evaluate_detail::msacBelowAvx2(corr, H, 1.0f, divisor, bound, inliers, count, &score);
#elif defined(ZAZA_EVALUATE_NEON)
  const bool complete = evaluate_detail::msacBelowNeon(corr, H, 1.0f, divisor, bound, inliers, count, &score);
#else
  const bool complete = evaluate_detail::msacBelowRange(corr, H, 1.0f, divisor, bound, inliers, count, &score);
#endif
  return complete ? score / divisor : bound;
}

// MSAC: keeps the model of the lowest cost and the one it replaced; a model with more
// inliers but no lower cost tightens the bound by the best model's inlier ratio.
// Returns the number of iterations run.
int msacLoop(lynCorrespondences& corr, uint16_t* indices, int n, LoopState& s) {
  RandomSampler sampler;
  float H[9];
  int bound = kMaxIterations;
  int iterations = 0;
  do {
    partialShuffle(indices, kSampleSize, n, sampler);
    int sampleCount = 0, restCount = 0;
    pointAt(corr, indices, kSampleSize);
    fitHomography(corr, H);
    float score = 0.0f;
    if (lynGeomHomographyEvaluateMsacf32(&corr, H, 1.0f, s.current.data(), &sampleCount, &score) == 0) {
      // The rest continues the sample's score; a model that cannot beat the best score
      // needs only its inlier count.
      pointAt(corr, indices + kSampleSize, n - kSampleSize);
      score = restScore(corr, H, s.current.data() + kSampleSize, &restCount, score, s.bestScore);
      const int total = kSampleSize + restCount;
      if (score < s.bestScore) {
        std::swap(s.previous, s.best);  // previous <- best
        std::swap(s.best, s.current);   // best <- current, current <- old previous
        s.previousCount = s.bestCount;
        s.bestCount = total;
        s.bestScore = score;
      } else if (total > s.bestCount) {
        bound = std::max(2, homographyIterationBound(static_cast<double>(s.bestCount) / n));
      }
    }
    ++iterations;
  } while (iterations < bound);
  return iterations;
}

// Local optimisation of the previous best model, then of the best one, both against the
// best score; the best list ends up with the better outcome.
void refineBestModels(lynCorrespondences& corr, const std::vector<uint16_t>& indices, int n, LoopState& s) {
  std::vector<uint16_t> refined(n);
  int refinedCount = 0;
  bool previousImproved = false;
  if (s.previousCount >= kLocalMinInliers &&
      LocalOptimizedMsac(corr, indices, s.previous, s.previousCount, s.bestScore, refined, refinedCount)) {
    std::swap(s.previous, refined);
    s.previousCount = refinedCount;
    previousImproved = true;
  }
  if (LocalOptimizedMsac(corr, indices, s.best, s.bestCount, s.bestScore, refined, refinedCount)) {
    std::swap(s.best, refined);
    s.bestCount = refinedCount;
  } else if (previousImproved) {
    std::swap(s.best, s.previous);
    s.bestCount = s.previousCount;
  }
}

}  // namespace

cv::Mat findHomography(const std::vector<cv::Point2f>& points1, const std::vector<cv::Point2f>& points2, int method,
                       cv::Mat& mask) {
  const int64_t t0 = cv::getTickCount();
  const int pairs = static_cast<int>(points1.size());
  if (pairs < kSampleSize) return cv::Mat();
  // Pairs are named by 16-bit indices: only the first kMaxPairs take part.
  const int n = std::min(pairs, kMaxPairs);

  std::vector<uint16_t> indices(n);
  for (int i = 0; i < n; ++i) indices[i] = static_cast<uint16_t>(i);
  lynCorrespondences corr{reinterpret_cast<const float*>(points1.data()),
                          reinterpret_cast<const float*>(points2.data()),
                          2,
                          2,
                          static_cast<uint32_t>(n),
                          indices.data(),
                          static_cast<uint32_t>(n)};
  LoopState s(n);
  const int64_t t1 = cv::getTickCount();

  int iterations = kMaxIterations;  // an unknown method samples nothing and finds no model
  if (method == kHomographyRansac) {
    iterations = ransacLoop(corr, indices.data(), n, s);
  } else if (method == kHomographyMsac || method == kHomographyMsacLo) {
    iterations = msacLoop(corr, indices.data(), n, s);
  }
  const int64_t t2 = cv::getTickCount();
  __android_log_print(ZAZA_LOG_ERROR, kTag,
                      "\t\t\t\tfindHomography: Number of iterations = %d, Number of inliers = %d\n\n", iterations,
                      s.bestCount);

  if (method == kHomographyMsacLo && s.bestCount >= kLocalMinInliers) refineBestModels(corr, indices, n, s);
  const int64_t t3 = cv::getTickCount();
  __android_log_print(ZAZA_LOG_ERROR, kTag, "\t\t\t\tfindHomography After Lo:  Number of inliers = %d\n\n",
                      s.bestCount);

  mask = cv::Mat::zeros(pairs, 1, CV_8U);
  cv::Mat result;
  if (s.bestCount >= 1) {
    float H[9];
    pointAt(corr, s.best.data(), s.bestCount);
    // Inliers that all lie on one line (or one point) determine no homography: no model.
    if (fitHomography(corr, H) != HomographyFit::kDegenerate) {
      for (int k = 0; k < s.bestCount; ++k) mask.at<uint8_t>(s.best[k]) = 1;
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
