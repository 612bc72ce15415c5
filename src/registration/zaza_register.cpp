/*
 * Plugs the library's homography estimate, its local refinement and the NV21 warp into the generic
 * frame registration driver. ZazaRegister builds the stages and their scratch afresh on each call,
 * so no pyramid or statistics held here pass from one frame to the next.
 */
#include "registration/zaza_register.h"

#include "registration/coarse_to_fine.h"
#include "registration/localize_homography.h"
#include "registration/register_warp.h"

namespace zaza {

RegisterStages libraryStages(const ZazaRegisterStates& states, RegisterScratch& scratch) {
  RegisterStages stages;
  // Holds states by reference too, so the settings must live as long as the returned stages.
  stages.estimate = [&states, &scratch](const cv::Mat& a, const cv::Mat& f, std::vector<cv::Point2f>& inliers,
                                        bool& accepted) {
    return computeHomography(states, scratch.stats, a, f, scratch.anchorPyramid, scratch.framePyramid, inliers,
                             accepted, cv::Mat());
  };
  const bool warped = states.imageRegMode;
  stages.refine = [warped](const cv::Mat& a, const cv::Mat& f, const std::vector<cv::Point2f>& inliers,
                           const cv::Mat& H,
                           int& pairs) { return localizeHomography(warped, a, f, inliers, H, pairs); };
  stages.warp = warpFrameNV21;
  return stages;
}

void ZazaRegister(const InstanceView& instance, const ZazaRegisterStates& states, const cv::Mat& anchorY,
                  const cv::Mat& frameY, const cv::Mat& frameVU, cv::Mat& outY, cv::Mat& outVU, cv::Rect& roi) {
  // Everything of one call; the anchor's ORB data is computed anew for every frame.
  RegisterScratch scratch;
  // The temporary stages die at the end of this statement, before scratch, so their references
  // hold throughout.
  registerFrame(instance, libraryStages(states, scratch), anchorY, frameY, frameVU, outY, outVU, roi);
}

}  // namespace zaza
