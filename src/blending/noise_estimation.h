// Noise levels of a burst from histograms of absolute luma differences, sampled on
// every fourth pixel of every fourth row of the good region.
//
// Each frame's histogram row is reduced to one number, a truncated second moment: the
// mean squared difference of the smallest `fraction` of the samples, times `scale`.
// The burst's value is the median of those numbers over the frames.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace zaza {

// The sample grid of a W x H region: ceil(W * 0.25) x ceil(H * 0.25), in double.
cv::Size noiseSampleGrid(cv::Size region);

// Truncated second moment of one histogram row of 256 counts over `samples` samples:
// the bins are walked from 0 while the cumulative share is below `fraction`, the bin
// that reaches it counted only up to the fraction; the sum is multiplied by `scale`.
// All in single precision with the products and sums in a fixed order (fused where
// the code says so), so the value is reproducible to the bit.
float truncatedSecondMoment(const int* counts, int samples, float fraction, float scale);

// Takes the n x 256 CV_32S difference histogram (numFrames = n >= 2 rows; the third
// argument is not read), the sample grid whose area is each row's sample count, the
// truncation fraction and the scale; returns the median (index floor(m / 2) of the m
// sorted values) of the per-frame measure over rows 1 to n - 1.
float ComputerPerImageVarianceFromHist(cv::Mat& hist, unsigned int numFrames, unsigned int, cv::Size sampleGrid,
                                       float fraction, float scale);

// Takes the luma crops of the burst (n >= 2, the anchor first, all of one size) and
// returns noiseSigma: the square root of the median measure of frames 1 to n - 1
// against the anchor, with (0.5, 16.1), else (0.8, 6.3) when that gives 0, else of 25.
float getNoiseVarianceFromImageSet(const std::vector<cv::Mat>& lumaCrops);

// Takes the luma crops of all n >= 2 frames and the blended luma (the output crop, of
// the crops' size) and returns the median measure (0.8, 6.3) of frames 0 to n - 1
// against the blended luma: the residual variance, whose square root is residualSigma.
// There is no fall-back for 0.
float estimateNoiseSigma(const std::vector<cv::Mat>& lumaCrops, const cv::Mat& blendedY);

// The square root of a variance in single precision. A variance that rounding left a
// little below 0 counts as 0, so the root is never NaN.
float sigmaOfVariance(float variance);

}  // namespace zaza
