/*
 * Drives a burst through the exported entries and gathers each status, rectangle and plane into
 * one result for the tests to judge. The order of input indices settled first decides the anchor
 * and the sequence of registration, and the plane and rectangle lists passed to the process call
 * are built in that same sequence. Statuses are recorded, not acted on, so a failed call does not
 * stop the run.
 */
#include "interface/whole_burst.h"

#include <cmath>

namespace zaza_test {

WholeBurstResult runWholeBurst(ZazaHandle handle, const std::vector<Nv21Frame>& frames, const WholeBurstOptions& o) {
  WholeBurstResult r;
  r.configureStatus =
      Mfnrjmf9K6K5NQ(handle, false, o.imageRegDesc, o.imageRegMode, o.deghosting, o.smoothing, o.dtfY, o.dtfChroma);
  // Needs at least one frame. Its size and strides stand for the whole burst and for the
  // destination planes allocated below, so rows must be unpadded.
  const Nv21Frame& first = frames[0];
  const int W = first.y.cols;
  const int H = first.y.rows;
  const uint32_t strideY = static_cast<uint32_t>(first.y.step[0]);
  const uint32_t strideVU = static_cast<uint32_t>(first.vu.step[0]);

  std::vector<uint8_t*> yPlanes, vuPlanes;
  for (const Nv21Frame& f : frames) {
    yPlanes.push_back(f.y.data);
    vuPlanes.push_back(f.vu.data);
  }
  for (size_t i = 0; i < frames.size(); ++i) r.order.push_back(static_cast<int>(i));
  if (o.sharpness) {
    std::vector<uint8_t*> yKept(frames.size()), vuKept(frames.size());
    const uint32_t kept = EstimateSharpnessScoreAndSortAnchorToFirst(
        handle, yPlanes.data(), vuPlanes.data(), strideY, strideVU, static_cast<uint32_t>(W), static_cast<uint32_t>(H),
        static_cast<uint32_t>(frames.size()), yKept.data(), vuKept.data());
    r.order.clear();
    for (uint32_t k = 0; k < kept && k < frames.size(); ++k) {
      for (size_t i = 0; i < frames.size(); ++i) {
        // The selection hands back plane pointers, so indices are recovered by address: frames 2
        // and 0 kept give order {2, 0}. Each frame therefore needs its own luma buffer.
        if (yPlanes[i] == yKept[k]) r.order.push_back(static_cast<int>(i));
      }
    }
  }

  const Nv21Frame& anchor = frames[static_cast<size_t>(r.order[0])];
  std::vector<uint8_t*> inY{anchor.y.data}, inVU{anchor.vu.data};
  r.rects.push_back(ZazaRect{0, 0, W, H});
  for (size_t k = 1; k < r.order.size(); ++k) {
    const Nv21Frame& f = frames[static_cast<size_t>(r.order[k])];
    Nv21Frame dst{cv::Mat(H, W, CV_8UC1, cv::Scalar(0)), cv::Mat(H / 2, W / 2, CV_8UC2, cv::Scalar(128, 128))};
    ZazaRect rect{-1, -1, -1, -1};
    ZazaSetFrameRunningState(handle, 1);
    r.registerStatuses.push_back(MfnriKtXNRGAUM(handle, anchor.y.data, 0, strideY, 0, f.y.data, f.vu.data, strideY,
                                                strideVU, static_cast<uint32_t>(W), static_cast<uint32_t>(H),
                                                dst.y.data, dst.vu.data, strideY, strideVU, 0, &rect));
    ZazaSetFrameRunningState(handle, 0);
    r.rects.push_back(rect);
    inY.push_back(dst.y.data);
    inVU.push_back(dst.vu.data);
    // The copied Mat headers share the pixel buffers, which keeps the raw pointers in inY and inVU
    // valid after dst goes out of scope.
    r.registered.push_back(dst);
  }

  r.merged = Nv21Frame{cv::Mat(H, W, CV_8UC1, cv::Scalar(0)), cv::Mat(H / 2, W / 2, CV_8UC2, cv::Scalar(128, 128))};
  ZazaSetFrameRunningState(handle, 1);
  r.processStatus =
      MfnryPGmb6U2bt(handle, inY.data(), inVU.data(), static_cast<uint32_t>(inY.size()), strideY, strideVU,
                     static_cast<uint32_t>(W), static_cast<uint32_t>(H), r.merged.y.data, r.merged.vu.data, strideY,
                     strideVU, r.rects.data(), 0, &r.goodRoi, &r.blendConfidence, &r.nFramesBlended);
  ZazaSetFrameRunningState(handle, 0);
  return r;
}

WholeBurstResult runWholeBurst(const std::vector<Nv21Frame>& frames, const WholeBurstOptions& options) {
  const ZazaHandle handle = Mfnry303();
  WholeBurstResult r = runWholeBurst(handle, frames, options);
  Mfnry404(handle);
  return r;
}

double psnr(const cv::Mat& a, const cv::Mat& b) {
  // The squared norm sums over channels too, hence the division by both counts. A mean squared
  // error of 1 gives about 48.1 dB; identical images give infinity.
  const double mse = cv::norm(a, b, cv::NORM_L2SQR) / (static_cast<double>(a.total()) * a.channels());
  return mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : INFINITY;
}

std::string photoFolder() {
#ifdef ZAZA_PHOTO_DIR
  return ZAZA_PHOTO_DIR;
#else
  return std::string();
#endif
}

}  // namespace zaza_test
