// The registration driver with the library's own stages: one frame of an instance
// registered to the anchor.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "engine/instance_view.h"
#include "engine/settings_records.h"
#include "registration/orb_align.h"
#include "registration/register_driver.h"

namespace zaza {

// Registers frameY/frameVU to anchorY, writes the registered frame into outY/outVU
// and its valid rectangle into roi, and lowers the instance's transform_confidence
// for doubtful estimates. Stops at once, leaving roi as passed, when the instance's
// abort flag is seen set. Frames narrower or lower than 8 pixels are copied
// unwarped with the whole-frame rectangle.
void ZazaRegister(const InstanceView& instance, const ZazaRegisterStates& states, const cv::Mat& anchorY,
                  const cv::Mat& frameY, const cv::Mat& frameVU, cv::Mat& outY, cv::Mat& outVU, cv::Rect& roi);

// What the library's stages keep for the length of one registration.
struct RegisterScratch {
  _RefFrameCommonStatsToRegister stats;
  std::vector<cv::Mat> anchorPyramid;
  std::vector<cv::Mat> framePyramid;
};

// The library's stages: computeHomography, localizeHomography and the NV21 warp, with
// the given settings, keeping their data in `scratch` (which must outlive them).
RegisterStages libraryStages(const ZazaRegisterStates& states, RegisterScratch& scratch);

}  // namespace zaza
