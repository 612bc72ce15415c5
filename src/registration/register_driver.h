// The course of one frame's registration: estimate, decide, warp or copy, valid
// rectangle, with the abort checks and the confidence steps in between.
//
// The stages themselves (coarse-to-fine estimate, local refinement, warp) are passed
// in, so that the course can be followed with any of them; ZazaRegister runs it with
// the library's own stages on the view of an instance.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <opencv2/core.hpp>
#include <vector>

#include "engine/instance_view.h"

namespace zaza {

struct RegisterStages {
  // Coarse-to-fine estimate from full-size anchor to frame luma (3x3 CV_64F, the
  // identity when none could be made). Fills `inliers` with the anchor points of the
  // fit's inliers and clears `accepted` for too many outliers.
  std::function<cv::Mat(const cv::Mat& anchorY, const cv::Mat& frameY, std::vector<cv::Point2f>& inliers,
                        bool& accepted)>
      estimate;
  // Local refinement of H around the inlier points: the refitted homography and the
  // number of point pairs it was fitted to.
  std::function<cv::Mat(const cv::Mat& anchorY, const cv::Mat& frameY, const std::vector<cv::Point2f>& inliers,
                        const cv::Mat& H, int& trackedPairs)>
      refine;
  // Warps frame Y and VU through the single-precision homography (destination
  // coordinates to source coordinates) into outY and outVU, which have their sizes
  // and do not overlap the sources.
  std::function<void(const cv::Mat& frameY, const cv::Mat& frameVU, const cv::Mat& homography32f, cv::Mat& outY,
                     cv::Mat& outVU)>
      warp;
  // Called, when set, just before abort check 1 ... 5 with the check's number.
  std::function<void(int checkPoint)> beforeAbortCheck;
};

// One confidence step with k under the instance's mutex.
void lowerTransformConfidence(const InstanceView& instance, float k);

// Registers frameY/frameVU to anchorY into outY/outVU and writes roi, unless an abort
// is seen at one of the five check points (then roi keeps its value). Frames smaller
// than the minimum size (register_decision.h) are copied unwarped with the whole-frame
// rectangle.
void registerFrame(const InstanceView& instance, const RegisterStages& stages, const cv::Mat& anchorY,
                   const cv::Mat& frameY, const cv::Mat& frameVU, cv::Mat& outY, cv::Mat& outVU, cv::Rect& roi);

}  // namespace zaza
