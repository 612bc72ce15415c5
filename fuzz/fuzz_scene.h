// Pixel contents of a fuzzed burst: one scene seen by every frame, each frame a
// shifted view of it with its own noise and, sometimes, a patch that moved. The scene
// is flat, noise, a texture, stripes or the input's own bytes, so that registration
// and blending meet both hopeless and well-behaved frames.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "fuzz_input.h"

namespace zaza_fuzz {

class FuzzScene {
 public:
  // Reads the scene's choices for frames of the given size from the input.
  FuzzScene(FuzzInput& in, int rows, int cols);

  // Frame i's luma (rows x cols, CV_8UC1) and chroma (rows / 2 x cols / 2, CV_8UC2)
  // drawn into the given matrices, which must already have these sizes and types.
  void drawLuma(FuzzInput& in, cv::Mat& dst);
  void drawChroma(cv::Mat& dst) const;

 private:
  static constexpr int kMargin = 12;
  int _rows, _cols;
  cv::Mat _scene;  // (rows + 2 margin) x (cols + 2 margin)
  cv::Mat _last;   // the luma of the frame drawn last, for its chroma
};

}  // namespace zaza_fuzz
