/*
 * Runs one burst through processBurst with the library's stage functions, or with a substitute set
 * whose address is held in an atomic pointer. The stages share one ProcessCall, through which the
 * results of one reach the next.
 */
#include "blending/zaza_process.h"

#include <atomic>

#include "blending/averaging_weights.h"
#include "blending/denoise_stage.h"
#include "blending/masked_average.h"
#include "blending/motion_mask_stage.h"
#include "blending/noise_estimation.h"

namespace zaza {
namespace {

std::atomic<const ProcessStages*> gStagesForTesting{nullptr};

}  // namespace

ProcessStages libraryProcessStages() {
  ProcessStages stages;
  stages.motionMasks = [](ProcessCall& call) { computeVectorOfMotionMasks(call); };
  stages.blendConfidence = addBlendConfidence;
  stages.average = lynWeightedAverageUsingMask;
  stages.residualNoise = estimateNoiseSigma;
  // Reads the motion masks and residual variance from the call and dereferences dtf, so these must
  // be set before this stage; the returned sigma goes back into the call.
  stages.weights = [](ProcessCall& call) {
    call.residualSigma =
        lynComputeMotionAveragingWeight(call.motionMasks, call.residualVariance, *call.dtf, call.weightMap);
  };
  stages.denoise = [](ProcessCall& call, const std::function<bool()>& abortCheck) {
    return denoiseAndMix(call, abortCheck);
  };
  return stages;
}

void setProcessStagesForTesting(const ProcessStages* stages) { gStagesForTesting.store(stages); }

bool ZazaProcess(const InstanceView& instance, const std::vector<cv::Mat>& framesY,
                 const std::vector<cv::Mat>& framesVU, const std::vector<cv::Rect>& frameRects, cv::Mat& outY,
                 cv::Mat& outVU, cv::Rect& goodRoi, const ZazaDeghostingStates& deghostingStates,
                 const ZazaDtfStates& dtfStates, float& blendConfidence, unsigned int& nFramesBlended) {
  // Loaded once, so that the null test and the dereference see the same pointer; the copy below
  // then keeps this call on one set of stages even if the pointer is changed meanwhile.
  const ProcessStages* forTesting = gStagesForTesting.load();
  const ProcessStages stages = forTesting != nullptr ? *forTesting : libraryProcessStages();
  return processBurst(instance, stages, framesY, framesVU, frameRects, outY, outVU, goodRoi, deghostingStates,
                      dtfStates, blendConfidence, nFramesBlended);
}

}  // namespace zaza
