/*
 * The constructor paints one scene that is kMargin pixels larger than a frame on each side.
 * drawLuma cuts a shifted frame out of it, disturbs it, keeps the result in _last and copies it
 * out. drawChroma computes its colours from _last, so it has to follow the drawLuma call of the
 * same frame.
 */
#include "fuzz_scene.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace zaza_fuzz {

FuzzScene::FuzzScene(FuzzInput& in, int rows, int cols) : _rows(rows), _cols(cols) {
  const cv::Size size(cols + 2 * kMargin, rows + 2 * kMargin);
  const uint8_t kind = in.byte() % 6;
  cv::RNG rng(in.u32());
  switch (kind) {
    case 0:
      _scene = cv::Mat(size, CV_8UC1, cv::Scalar(in.byte()));
      break;
    case 1:
      _scene.create(size, CV_8UC1);
      rng.fill(_scene, cv::RNG::UNIFORM, 0, 256);
      break;
    case 2:
    case 3: {
      // Smoothed noise at full contrast: corners at every scale of the pyramid.
      _scene.create(size, CV_8UC1);
      rng.fill(_scene, cv::RNG::UNIFORM, 0, 256);
      cv::GaussianBlur(_scene, _scene, cv::Size(0, 0), 1.0 + in.byte() % 4);
      cv::equalizeHist(_scene, _scene);
      break;
    }
    case 4: {
      const int period = 1 + in.byte() % 16;
      _scene.create(size, CV_8UC1);
      for (int y = 0; y < size.height; ++y) {
        uint8_t* row = _scene.ptr<uint8_t>(y);
        for (int x = 0; x < size.width; ++x) row[x] = ((x / period + y / period) & 1) ? 230 : 20;
      }
      break;
    }
    default: {
      // The input's own bytes, repeated.
      _scene.create(size, CV_8UC1);
      const uint8_t* bytes = in.rest();
      const size_t n = in.remaining();
      size_t k = 0;
      for (int y = 0; y < size.height; ++y) {
        uint8_t* row = _scene.ptr<uint8_t>(y);
        for (int x = 0; x < size.width; ++x, ++k) row[x] = n == 0 ? 0 : bytes[k % n];
      }
      break;
    }
  }
}

void FuzzScene::drawLuma(FuzzInput& in, cv::Mat& dst) {
  const int dx = static_cast<int>(in.range(0, 2 * kMargin));
  const int dy = static_cast<int>(in.range(0, 2 * kMargin));
  // At the largest offset, 24, the crop still ends exactly at the scene's edge. The clone keeps
  // this frame's noise and patch out of _scene, which later frames are cut from.
  _last = _scene(cv::Rect(dx, dy, _cols, _rows)).clone();
  const uint8_t noise = in.byte() % 12;
  if (noise > 0 && !_last.empty()) {
    cv::Mat n(_last.size(), CV_16SC1);
    cv::RNG rng(in.u32());
    rng.fill(n, cv::RNG::NORMAL, 0, noise);
    cv::Mat sum;
    // The sum needs signed 16 bits because noise can be negative; converting back saturates, so
    // 250 + 9 = 259 becomes 255 and does not wrap to 3.
    _last.convertTo(sum, CV_16SC1);
    sum += n;
    sum.convertTo(_last, CV_8UC1);
  }
  // Without the size tests, _cols - 1 would wrap to a huge unsigned bound for an empty frame.
  if (in.chance(64) && _rows > 0 && _cols > 0) {
    // A patch that moved: a block of another brightness somewhere in the frame.
    const int w = 1 + static_cast<int>(in.range(0, static_cast<uint32_t>(_cols - 1)));
    const int h = 1 + static_cast<int>(in.range(0, static_cast<uint32_t>(_rows - 1)));
    const int x = static_cast<int>(in.range(0, static_cast<uint32_t>(_cols - w)));
    const int y = static_cast<int>(in.range(0, static_cast<uint32_t>(_rows - h)));
    _last(cv::Rect(x, y, w, h)).setTo(cv::Scalar(in.byte()));
  }
  // copyTo writes into the existing pixels only while size and type match; otherwise it would give
  // dst new memory and leave the host's plane undrawn.
  _last.copyTo(dst);
}

void FuzzScene::drawChroma(cv::Mat& dst) const {
  if (dst.empty()) return;
  // V follows the luma, U its inverse, at half resolution.
  cv::Mat half;
  // Only whole 2x2 blocks are averaged: a luma 7 pixels wide has 3 chroma columns, and its last
  // column is left out.
  cv::resize(_last(cv::Rect(0, 0, dst.cols * 2, dst.rows * 2)), half, dst.size(), 0, 0, cv::INTER_AREA);
  cv::Mat inverse = cv::Scalar(255) - half;
  const cv::Mat channels[] = {half, inverse};
  cv::Mat vu;
  cv::merge(channels, 2, vu);
  vu.copyTo(dst);
}

}  // namespace zaza_fuzz
