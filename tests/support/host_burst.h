// A burst as the host hands it to the process entry: NV21 planes of every frame and
// of the output in buffers of exactly the bytes their strides describe (so that the
// address sanitizer catches any access past a plane), the rectangles, and the
// entry's result locations.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "orvix_zaza_t4.h"

namespace zaza_test {

struct HostPlanes {
  uint32_t width = 0, height = 0, strideY = 0, strideVU = 0;
  std::vector<uint8_t> y, vu;

  HostPlanes() = default;
  HostPlanes(uint32_t w, uint32_t h, uint32_t padY = 0, uint32_t padVU = 0)
      : width(w), height(h), strideY(w + padY), strideVU(2 * (w / 2) + padVU) {
    y.assign(h == 0 ? 0 : static_cast<size_t>(strideY) * (h - 1) + w, 0);
    const uint32_t rowsVU = h / 2;
    vu.assign(rowsVU == 0 ? 0 : static_cast<size_t>(strideVU) * (rowsVU - 1) + 2 * (w / 2), 0);
  }

  cv::Mat lumaView() { return cv::Mat(static_cast<int>(height), static_cast<int>(width), CV_8UC1, y.data(), strideY); }
  cv::Mat chromaView() {
    return cv::Mat(static_cast<int>(height / 2), static_cast<int>(width / 2), CV_8UC2, vu.data(), strideVU);
  }
  uint8_t* yData() { return y.empty() ? nullptr : y.data(); }
  uint8_t* vuData() { return vu.empty() ? nullptr : vu.data(); }

  // Fills the planes: luma with `luma`, every V,U pair with (v, u).
  void fill(uint8_t luma, uint8_t v = 128, uint8_t u = 128) {
    lumaView().setTo(luma);
    if (!vu.empty()) chromaView().setTo(cv::Scalar(v, u));
  }
  // Copies whole images of the planes' sizes in.
  void assign(const cv::Mat& lumaImage, const cv::Mat& chromaImage) {
    lumaImage.copyTo(lumaView());
    if (!vu.empty()) chromaImage.copyTo(chromaView());
  }
};

struct HostBurst {
  std::vector<HostPlanes> frames;  // the anchor first
  HostPlanes out;
  std::vector<ZazaRect> rects;  // one per frame; element 0 is not read by the entry
  ZazaRect goodRoi{-1, -1, -1, -1};
  float blendConfidence = -1.0f;
  uint32_t nFramesBlended = 12345;

  // n frames of w x h, all with the same padding, every rectangle the whole frame.
  HostBurst(uint32_t n, uint32_t w, uint32_t h, uint32_t padY = 0, uint32_t padVU = 0) : out(w, h, padY, padVU) {
    for (uint32_t i = 0; i < n; ++i) {
      frames.emplace_back(w, h, padY, padVU);
      rects.push_back(ZazaRect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)});
    }
  }

  // Runs the process entry on the burst; the output planes are `out` unless given.
  uint32_t process(ZazaHandle handle, uint8_t* dstY = nullptr, uint8_t* dstVU = nullptr) {
    yPlanes.clear();
    vuPlanes.clear();
    for (HostPlanes& f : frames) {
      yPlanes.push_back(f.yData());
      vuPlanes.push_back(f.vuData());
    }
    const HostPlanes& a = frames[0];
    return MfnryPGmb6U2bt(handle, yPlanes.data(), vuPlanes.data(), static_cast<uint32_t>(frames.size()), a.strideY,
                          a.strideVU, a.width, a.height, dstY != nullptr ? dstY : out.yData(),
                          dstVU != nullptr ? dstVU : out.vuData(), out.strideY, out.strideVU, rects.data(), 0, &goodRoi,
                          &blendConfidence, &nFramesBlended);
  }

  std::vector<uint8_t*> yPlanes, vuPlanes;
};

}  // namespace zaza_test
