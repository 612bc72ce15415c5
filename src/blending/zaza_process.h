// The process driver on an instance: one burst blended with the library's own stages.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "blending/process_driver.h"
#include "engine/instance_view.h"
#include "engine/settings_records.h"

namespace zaza {

// Blends the anchor (element 0) and the registered frames into outY/outVU, writes
// the good region into goodRoi before anything else, and leaves the blend confidence
// and the number of frames blended in the caller's locations as far as the stages
// wrote them. Returns true when the call ran to its end, false when it stopped at an
// abort check (the instance's abort flag seen set).
bool ZazaProcess(const InstanceView& instance, const std::vector<cv::Mat>& framesY,
                 const std::vector<cv::Mat>& framesVU, const std::vector<cv::Rect>& frameRects, cv::Mat& outY,
                 cv::Mat& outVU, cv::Rect& goodRoi, const ZazaDeghostingStates& deghostingStates,
                 const ZazaDtfStates& dtfStates, float& blendConfidence, unsigned int& nFramesBlended);

// The library's stages, in the order the driver runs them.
ProcessStages libraryProcessStages();

// Tests: while set (non-null), ZazaProcess runs these stages instead of the library's.
// The stages must outlive every call made meanwhile.
void setProcessStagesForTesting(const ProcessStages* stages);

}  // namespace zaza
