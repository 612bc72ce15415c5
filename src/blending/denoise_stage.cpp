#include "blending/denoise_stage.h"

#include <algorithm>
#include <cmath>

#include "blending/final_mixing.h"
#include "denoise/dt_filter.h"
#include "engine/log_tags.h"
#include "engine/pixel_overlap.h"
#include "engine/saturate.h"

namespace zaza {
namespace {

// The averaging blends at most this many frames, the anchor included.
constexpr size_t kMaxBlendedFrames = 10;

constexpr int kBlendConfidenceRemap[33] = {0,  1,  2,  3,  4,  5,  5,  5,  6,  6,  6,  8,  8,  8,  8,  10, 10,
                                           12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 20, 26, 32};

// Paths by the 1/32 net confidence.
constexpr int kLowConfidenceMax = 3;
constexpr int kHighConfidenceMin = 28;

// The quarter-size mask of `size`: every luma pixel (y, x) reads row y / 4, column x / 4.
cv::Mat fullMask(cv::Size lumaSize) {
  return cv::Mat((lumaSize.height + 3) / 4, (lumaSize.width + 3) / 4, CV_8UC1, cv::Scalar(255));
}

// src(rows, cols) into dst(rows, cols), when the block is not empty.
void copyBlock(const cv::Mat& src, cv::Mat& dst, const cv::Range& rows, const cv::Range& cols) {
  if (rows.empty() || cols.empty()) return;
  cv::Mat block = dst(rows, cols);
  src(rows, cols).copyTo(block);
}

// src's pixels outside `inside` into dst (both of one size and type).
void copyOutside(const cv::Mat& src, cv::Mat& dst, const cv::Rect& inside) {
  const cv::Rect in = inside & cv::Rect(0, 0, src.cols, src.rows);
  const cv::Range allRows(0, src.rows), allCols(0, src.cols);
  if (in.empty()) {
    copyBlock(src, dst, allRows, allCols);
    return;
  }
  copyBlock(src, dst, cv::Range(0, in.y), allCols);
  copyBlock(src, dst, cv::Range(in.br().y, src.rows), allCols);
  const cv::Range rows(in.y, in.br().y);
  copyBlock(src, dst, rows, cv::Range(0, in.x));
  copyBlock(src, dst, rows, cv::Range(in.br().x, src.cols));
}

// The image call 7 writes the denoised anchor into: frame 1's crop, unless it shares
// the anchor's bytes (one buffer passed twice), which the balancing still reads raw.
cv::Mat denoisedAnchorTarget(const cv::Mat& frame1Crop, const cv::Mat& anchorCrop) {
  if (pixelsOverlap(frame1Crop, anchorCrop)) return cv::Mat(frame1Crop.size(), frame1Crop.type());
  return frame1Crop;
}

}  // namespace

bool denoiseNeeded(size_t frames, float residualSigma) { return frames == 1 || residualSigma > 2.0f; }

int blendConfidenceRemap(int origintresultBlendConfidence) {
  return kBlendConfidenceRemap[std::min(std::max(origintresultBlendConfidence, 0), 32)];
}

FilterSigmas filterSigmas(float spatialScale, cv::Size lumaCrop, cv::Size chromaCrop) {
  const double maxY = std::max(lumaCrop.width, lumaCrop.height);
  const double maxVU = std::max(chromaCrop.width, chromaCrop.height);
  FilterSigmas s;
  s.rangeSigmaBase = std::max(6.0f * spatialScale, 1.0f);
  s.spatialY = std::max(static_cast<float>(maxY * 0.006 * static_cast<double>(spatialScale)), 1.0f);
  s.spatialVU = std::max(static_cast<float>(maxVU * 0.002 * static_cast<double>(spatialScale)), 1.0f);
  return s;
}

DenoiseValues denoiseValues(size_t frames, float residualSigma, float blendConfidence, float transformConfidence,
                            const ZazaDtfStates& dtf, cv::Size lumaCrop, cv::Size chromaCrop) {
  DenoiseValues v;
  const float third = 1.0f / 3.0f;
  v.s = residualSigma > 0.0f ? residualSigma * 0.25f : 3.0f;
  v.s = std::min(std::max(v.s, third), 3.0f);
  v.avgConf = blendConfidence / static_cast<float>(std::max<size_t>(frames - 1, 1));
  v.sn = static_cast<float>(static_cast<double>(v.s) / std::sqrt(static_cast<double>(frames)));
  if (frames == 1 && (dtf.dtfYStrength == 0.0f || dtf.dtfChromaStrength == 0.0f)) {
    v.spatialScale = v.sn * 0.375f;
  } else {
    v.spatialScale = ((v.avgConf * -0.25f) + 1.0f) * 0.5f * v.sn;
  }
  v.netBlendConfidence = v.avgConf * transformConfidence;
  v.origintresultBlendConfidence = truncToInt32(v.netBlendConfidence * 32.0f);
  v.newintblendconfidence = blendConfidenceRemap(v.origintresultBlendConfidence);
  v.sigmas = filterSigmas(v.spatialScale, lumaCrop, chromaCrop);
  v.lumaStrength = dtf.dtfYStrength + 1.0f;
  v.chromaStrength = dtf.dtfChromaStrength + 1.0f;
  // Strengths of -1 make the quotient infinite; the conversion saturates.
  v.maskLift = truncToInt32(std::round(128.0f / std::max(v.lumaStrength, v.chromaStrength)));
  v.strengthRelief = std::max((static_cast<float>(v.origintresultBlendConfidence - 28) - 0.5f) * 0.25f, 0.0f);
  // An infinite smoothing at a confidence of 0 gives NaN, which converts to 0.
  const float balance = (dtf.localMotionSmoothing * 0.5f + 1.0f) * static_cast<float>(v.origintresultBlendConfidence);
  v.balanceBase = truncToUint32(std::min(std::max(balance, 12.0f), 20.0f));
  v.balancedConfidence = v.netBlendConfidence * static_cast<float>(frames - 1);
  // The count covers the frames the averaging took, at most ten, not the whole burst.
  const size_t averaged = std::min(frames, kMaxBlendedFrames);
  const size_t fewer = averaged >= 3 ? averaged - 2 : 1;
  v.balancedFrames = static_cast<unsigned>(v.netBlendConfidence > 0.5f ? averaged - 1 : fewer);
  return v;
}

bool denoiseAndMix(ProcessCall& call, const std::function<bool()>& abortCheck, const DenoiseFilterCall& filterCall) {
  const size_t n = call.frameCount();
  if (!denoiseNeeded(n, call.residualSigma)) {
    // Skipped: the average stands, of the anchor and the registered frames it blended.
    *call.nFramesBlended = static_cast<unsigned>(std::min(n, kMaxBlendedFrames) - 1);
    return true;
  }

  LynDTFilter dtFilter;
  if (abortCheck()) return false;
  const DenoiseFilterCall filter =
      filterCall ? filterCall
                 : DenoiseFilterCall([&dtFilter](const cv::Mat& guide, const cv::Mat& srcY, const cv::Mat& srcVU,
                                                 cv::Mat& dstY, cv::Mat& dstVU, double sY, double rY, double sVU,
                                                 double rVU, const cv::Mat& mask, int iterations) {
                     dtFilter.filter(guide, srcY, srcVU, dstY, dstVU, sY, rY, sVU, rVU, mask, iterations, false);
                   });

  const float transformConfidence = call.instance.confidence();
  const DenoiseValues v = denoiseValues(n, call.residualSigma, *call.blendConfidence, transformConfidence, *call.dtf,
                                        call.outCropY.size(), call.outCropVU.size());
  __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag,
                      "\n Net blend confidence %f noisesigma %f origintresultBlendConfidence %d "
                      "newintblendconfidence %d",
                      static_cast<double>(v.netBlendConfidence), static_cast<double>(call.residualSigma),
                      v.origintresultBlendConfidence, v.newintblendconfidence);

  const float r = v.sigmas.rangeSigmaBase;
  const float sY = v.sigmas.spatialY;
  const float sVU = v.sigmas.spatialVU;
  const float Y1 = v.lumaStrength;
  const float C1 = v.chromaStrength;
  cv::Mat& outCropY = call.outCropY;
  cv::Mat& outCropVU = call.outCropVU;
  const auto lifted = [&v](const cv::Mat& map, cv::Mat& into) { cv::add(map, cv::Scalar(v.maskLift), into); };

  if (n == 1) {
    // The good region is the frame cut to even sizes: the anchor's odd last row or
    // column goes to the output as it is, so that the averaging leaves it the anchor's.
    copyOutside(call.framesY[0], call.outY, call.goodRoi);
    const cv::Rect chromaRoi(call.goodRoi.x / 2, call.goodRoi.y / 2, call.goodRoi.width / 2, call.goodRoi.height / 2);
    copyOutside(call.framesVU[0], call.outVU, chromaRoi);
    const float q = static_cast<float>(std::sqrt(static_cast<double>(call.instance.divisor())));
    const float rq = r * q;
    filter(outCropY, call.cropsY[0], call.cropsVU[0], outCropY, outCropVU, sY * q, Y1 * rq, sVU * q, C1 * rq,
           fullMask(outCropY.size()), 2);
    runAnchorAveraging(call.outY, call.outVU, call.framesY[0], call.framesVU[0]);
    *call.blendConfidence = 1.0f;
    *call.nFramesBlended = 1;
    return true;
  }

  const int orig = v.origintresultBlendConfidence;
  if (orig <= kLowConfidenceMax) {
    filter(outCropY, outCropY, outCropVU, outCropY, outCropVU, sY, r * Y1, sVU, r * C1, call.weightMap, 1);
    lifted(call.weightMap, call.weightMap);
    filter(outCropY, outCropY, outCropVU, outCropY, outCropVU, sY, r, sVU, r, call.weightMap, 1);
    runAnchorAveraging(call.outY, call.outVU, call.framesY[0], call.framesVU[0]);
    *call.blendConfidence = 1.0f;
    *call.nFramesBlended = 1;
    return true;
  }

  cv::Mat work(call.weightMap.size(), CV_8UC1);
  if (orig < kHighConfidenceMin) {
    filter(outCropY, outCropY, outCropVU, outCropY, outCropVU, sY, r * Y1, sVU, r * C1, call.weightMap, 1);
    lifted(call.weightMap, work);
    filter(outCropY, outCropY, outCropVU, outCropY, outCropVU, sY, r, sVU, r, work, 1);
  } else {
    const float reliefY = std::fmaf(-call.dtf->dtfYStrength, v.strengthRelief, Y1);
    const float reliefVU = std::fmaf(-call.dtf->dtfChromaStrength, v.strengthRelief, C1);
    filter(outCropY, outCropY, outCropVU, outCropY, outCropVU, sY, r * reliefY, sVU, r * reliefVU, call.weightMap, 1);
  }
  work.setTo(255);

  // The anchor denoised alone, guided by the filtered result, for the balancing.
  const float p = static_cast<float>(std::sqrt(static_cast<double>(n)));
  cv::Mat denoisedY = denoisedAnchorTarget(call.cropsY[1], call.cropsY[0]);
  cv::Mat denoisedVU = denoisedAnchorTarget(call.cropsVU[1], call.cropsVU[0]);
  filter(outCropY, call.cropsY[0], call.cropsVU[0], denoisedY, denoisedVU, sY * p, r * p, sVU * p, r * p, work, 2);

  runSpatioTemporalBalancing(outCropY, outCropVU, {call.cropsY[0], denoisedY}, {call.cropsVU[0], denoisedVU},
                             call.weightMap, static_cast<unsigned>(v.newintblendconfidence), v.balanceBase);
  *call.blendConfidence = v.balancedConfidence;
  *call.nFramesBlended = v.balancedFrames;
  return true;
}

}  // namespace zaza
