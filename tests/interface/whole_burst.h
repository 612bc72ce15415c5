// A whole burst through the exported entries, as a camera host drives them: configure,
// optional sharpness selection, each further frame registered into planes of its own
// with the frame marked running, then the process call over the anchor and the
// registered frames. Also what the tests judge the merge by.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "orvix_zaza_t4.h"
#include "support/synthetic_burst.h"

namespace zaza_test {

struct WholeBurstOptions {
  bool sharpness = true;
  int imageRegDesc = 0, imageRegMode = 0;
  float deghosting = 0.5f, smoothing = 0.5f, dtfY = 0.5f, dtfChroma = 0.5f;
};

struct WholeBurstResult {
  uint32_t configureStatus = 0xffffffffu;
  std::vector<int> order;                  // input indices, the anchor first, as selection left them
  std::vector<uint32_t> registerStatuses;  // one per registered frame
  std::vector<ZazaRect> rects;             // the anchor's whole frame, then each registered frame's
  std::vector<Nv21Frame> registered;       // the registered planes, as the process call left them
  uint32_t processStatus = 0xffffffffu;
  ZazaRect goodRoi{-7, -7, -7, -7};
  float blendConfidence = -7.0f;
  uint32_t nFramesBlended = 77777;
  Nv21Frame merged;  // the output planes, which held 0 (luma) and 128 (chroma) before

  cv::Rect roi() const { return cv::Rect(goodRoi.x, goodRoi.y, goodRoi.width, goodRoi.height); }
  cv::Rect chromaRoi() const { return cv::Rect(goodRoi.x / 2, goodRoi.y / 2, goodRoi.width / 2, goodRoi.height / 2); }
};

// Runs the burst on a fresh instance, which is destroyed at the end.
WholeBurstResult runWholeBurst(const std::vector<Nv21Frame>& frames, const WholeBurstOptions& options = {});

// The same on the given instance (configured here).
WholeBurstResult runWholeBurst(ZazaHandle handle, const std::vector<Nv21Frame>& frames,
                               const WholeBurstOptions& options = {});

// 10 log10(255^2 / mean squared error) of a against b (same size and type).
double psnr(const cv::Mat& a, const cv::Mat& b);

// The data folder of real photographs found when the build was configured; empty
// when there is none.
std::string photoFolder();

}  // namespace zaza_test
