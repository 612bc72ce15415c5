// The course of one process call: good region and crops, the stages in their fixed
// order with the abort checks in between, the single-frame road, and the timing block.
//
// The stages themselves are passed in, so that the course can be followed with any
// of them; ZazaProcess runs it with the library's own stages.
#pragma once

#include <functional>
#include <opencv2/core.hpp>
#include <vector>

#include "engine/instance_view.h"
#include "engine/settings_records.h"

namespace zaza {

// What the stages of one call share. Every matrix is a header over the host's planes
// (or over a copy of an input plane that an output plane overlaps); nothing here
// outlives the call.
struct ProcessCall {
  InstanceView instance;
  const ZazaDeghostingStates* deghosting = nullptr;
  const ZazaDtfStates* dtf = nullptr;

  // Whole planes, the anchor first: n of each (1 when the good region was too small
  // for the burst and the anchor is processed alone).
  std::vector<cv::Mat> framesY, framesVU;
  // The planes cut to the good region and to the chroma good region.
  std::vector<cv::Mat> cropsY, cropsVU;
  cv::Mat outY, outVU;          // whole output planes
  cv::Mat outCropY, outCropVU;  // the output planes cut like the crops
  cv::Rect goodRoi;

  // The caller's result locations.
  float* blendConfidence = nullptr;
  unsigned int* nFramesBlended = nullptr;

  // Results handed from stage to stage.
  float noiseSigma = 0.0f;
  std::vector<cv::Mat> motionMasks;  // quarter size, one per frame, the anchor's all zero
  bool highVarianceObserved = false;
  float residualVariance = 0.0f;  // stage 5's median
  float residualSigma = 0.0f;     // its square root; -1 for a single frame
  cv::Mat weightMap;

  size_t frameCount() const { return cropsY.size(); }
};

struct ProcessStages {
  // Stage 2: noise level, motion masks, brightness-shift penalties, high-variance test.
  std::function<void(ProcessCall& call)> motionMasks;
  // Stage 3: the blend-confidence sum and the high-variance penalty.
  std::function<void(ProcessCall& call)> blendConfidence;
  // Stage 4: the masked average of the given frames (at most ten, the anchor first)
  // into the output crops.
  std::function<void(const std::vector<cv::Mat>& cropsY, const std::vector<cv::Mat>& cropsVU,
                     const std::vector<cv::Mat>& masks, cv::Mat& outCropY, cv::Mat& outCropVU)>
      average;
  // Stage 5: the median residual variance of the luma crops against the blended luma.
  std::function<float(const std::vector<cv::Mat>& cropsY, const cv::Mat& blendedY)> residualNoise;
  // Stage 6: the weight map and residualSigma, from the masks and the residual variance
  // (the driver has set residualSigma to the variance's root already).
  std::function<void(ProcessCall& call)> weights;
  // Stage 7: spatial denoising and final mixing. It calls abortCheck once at its
  // check point and returns false, having stopped, when that reports an abort.
  std::function<bool(ProcessCall& call, const std::function<bool()>& abortCheck)> denoise;
  // Called, when set, just before abort check 1 ... 7 with the check's number.
  std::function<void(int checkPoint)> beforeAbortCheck;
};

// Runs one process call: writes goodRoi at once, sets blendConfidence to 0 after the
// crops and runs the stages. Returns true when the call ran to its end (timing block
// logged), false when it stopped at an abort check: then the outputs are as far as
// the stages before that check wrote them. framesVU and frameRects must have an
// element for every luma plane; frameRects[0] is the anchor's whole frame.
bool processBurst(const InstanceView& instance, const ProcessStages& stages, const std::vector<cv::Mat>& framesY,
                  const std::vector<cv::Mat>& framesVU, const std::vector<cv::Rect>& frameRects, cv::Mat& outY,
                  cv::Mat& outVU, cv::Rect& goodRoi, const ZazaDeghostingStates& deghosting, const ZazaDtfStates& dtf,
                  float& blendConfidence, unsigned int& nFramesBlended);

}  // namespace zaza
