#include "blending/zaza_process.h"

#include <atomic>

#include "blending/noise_estimation.h"
#include "engine/log_tags.h"

namespace zaza {
namespace {

std::atomic<const ProcessStages*> gStagesForTesting{nullptr};

// A stage that is not built yet says so in the log.
void logPlaceholder(const char* stage) {
  __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag, "\n Placeholder stage: %s", stage);
}

}  // namespace

ProcessStages libraryProcessStages() {
  ProcessStages stages;
  stages.motionMasks = [](ProcessCall&) { logPlaceholder("computeVectorOfMotionMasks"); };
  stages.blendConfidence = [](ProcessCall&) { logPlaceholder("blend confidence"); };
  // The averaging's result when every mask marks motion: the anchor.
  stages.average = [](const std::vector<cv::Mat>& cropsY, const std::vector<cv::Mat>& cropsVU,
                      const std::vector<cv::Mat>&, cv::Mat& outCropY, cv::Mat& outCropVU) {
    logPlaceholder("lynWeightedAverageUsingMask");
    cropsY[0].copyTo(outCropY);
    cropsVU[0].copyTo(outCropVU);
  };
  stages.residualNoise = estimateNoiseSigma;
  stages.weights = [](ProcessCall&) { logPlaceholder("lynComputeMotionAveragingWeight"); };
  stages.denoise = [](ProcessCall&, const std::function<bool()>&) {
    logPlaceholder("DTF spatial denoising");
    return true;
  };
  return stages;
}

void setProcessStagesForTesting(const ProcessStages* stages) { gStagesForTesting.store(stages); }

bool ZazaProcess(const InstanceView& instance, const std::vector<cv::Mat>& framesY,
                 const std::vector<cv::Mat>& framesVU, const std::vector<cv::Rect>& frameRects, cv::Mat& outY,
                 cv::Mat& outVU, cv::Rect& goodRoi, const ZazaDeghostingStates& deghostingStates,
                 const ZazaDtfStates& dtfStates, float& blendConfidence, unsigned int& nFramesBlended) {
  const ProcessStages* forTesting = gStagesForTesting.load();
  const ProcessStages stages = forTesting != nullptr ? *forTesting : libraryProcessStages();
  return processBurst(instance, stages, framesY, framesVU, frameRects, outY, outVU, goodRoi, deghostingStates,
                      dtfStates, blendConfidence, nFramesBlended);
}

}  // namespace zaza
