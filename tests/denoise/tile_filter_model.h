// A plain model of the filter for the chain tests: every tile of a plane filtered on
// its own, one channel at a time, by the law of the weights and the recursive passes,
// and the tile cores pasted into the output. Slow and simple on purpose.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <opencv2/core.hpp>
#include <vector>

#include "denoise/dt_filter.h"
#include "denoise/link_weights.h"
#include "engine/segment_lut.h"

namespace zaza_test {

// One tile of one channel: samples * 128, the guide differences of every horizontal
// link (x, x + 1) and vertical link (y, y + 1), and the mask byte of every pixel
// (-1: no mask).
struct ModelTile {
  int rows = 0, cols = 0;
  std::vector<int> j, gh, gv, mask;
  int& at(std::vector<int>& v, int y, int x) { return v[static_cast<size_t>(y) * cols + x]; }
};

struct ModelParams {
  double sigmaSpatial, sigmaRange;
  int iterations;
};

inline int modelWeight(const zaza::LynDTFilter& table, const zaza::LinkWeightCoefficients& c, int g, int maskByte) {
  int y = c.spatial + c.range * g;
  if (maskByte < 0) {
    y = std::min(y, 65535);
  } else {
    y = (maskByte * 128 * std::min(y, 32767) + 16384) >> 15;
  }
  const int l =
      zaza::evalSegmentLUT(table._lutBase.data(), table._lutSlope.data(), static_cast<unsigned char>(y & 255));
  const int s = std::min(y >> 8, 10);
  return s == 0 ? l : (l + (1 << (s - 1))) >> s;
}

inline int modelStep(int a, int b, int w) { return a + ((w * (b - a) + 128) >> 8); }

inline void filterModelTile(ModelTile& t, const zaza::LynDTFilter& table, const ModelParams& p) {
  const zaza::LinkWeightCoefficients c = zaza::linkWeightCoefficients(p.iterations, p.sigmaSpatial, p.sigmaRange);
  std::vector<int> wh(t.j.size()), wv(t.j.size());
  for (int y = 0; y < t.rows; ++y) {
    for (int x = 0; x < t.cols; ++x) {
      const int m = t.mask.empty() ? -1 : t.at(t.mask, y, x);
      if (x + 1 < t.cols) t.at(wh, y, x) = modelWeight(table, c, t.at(t.gh, y, x), m);
      if (y + 1 < t.rows) t.at(wv, y, x) = modelWeight(table, c, t.at(t.gv, y, x), m);
    }
  }
  for (int it = 0; it < std::min(p.iterations, 12); ++it) {
    if (it > 0) {
      for (int& w : wh) w = (w * w + 128) >> 8;
      for (int& w : wv) w = (w * w + 128) >> 8;
    }
    for (int y = 0; y < t.rows; ++y) {
      for (int x = 1; x < t.cols; ++x)
        t.at(t.j, y, x) = modelStep(t.at(t.j, y, x), t.at(t.j, y, x - 1), t.at(wh, y, x - 1));
      for (int x = t.cols - 2; x >= 0; --x)
        t.at(t.j, y, x) = modelStep(t.at(t.j, y, x), t.at(t.j, y, x + 1), t.at(wh, y, x));
    }
    for (int y = 1; y < t.rows; ++y) {
      for (int x = 0; x < t.cols; ++x)
        t.at(t.j, y, x) = modelStep(t.at(t.j, y, x), t.at(t.j, y - 1, x), t.at(wv, y - 1, x));
    }
    for (int y = t.rows - 2; y >= 0; --y) {
      for (int x = 0; x < t.cols; ++x)
        t.at(t.j, y, x) = modelStep(t.at(t.j, y, x), t.at(t.j, y + 1, x), t.at(wv, y, x));
    }
  }
}

inline unsigned char modelWriteBack(int v) { return static_cast<unsigned char>(std::clamp((v + 64) >> 7, 0, 255)); }

inline int maskAt(const cv::Mat& mask, int y, int x) {
  return mask.at<uchar>(std::min(y, mask.rows - 1), std::min(x, mask.cols - 1));
}

// The luma plane: four strips and two tile rows, overlap 6 (height a multiple of 4) or
// 7; mask byte (y / 4, x / 4) of plane pixel (y, x), its row and column clamped.
inline cv::Mat lumaModel(const cv::Mat& guide, const cv::Mat& src, const cv::Mat& mask, const ModelParams& p,
                         const zaza::LynDTFilter& table) {
  const int h = src.rows, w = src.cols;
  const int o = h % 4 == 0 ? 6 : 7;
  int v = (w + 1) / 2 * 2;
  while (v % 4 != 0) --v;
  const int q = v / 4, e = w - v;
  const int tileW = q + e + 2 * o, tileH = o + h / 2;
  const int xs[4] = {0, q - o, 2 * q - o, 3 * q - 2 * o}, ys[2] = {0, h - tileH};
  cv::Mat out(h, w, CV_8UC1);
  for (int lane = 0; lane < 8; ++lane) {
    const int x0 = xs[lane % 4], y0 = ys[lane / 4];
    ModelTile t;
    t.rows = tileH, t.cols = tileW;
    t.j.resize(static_cast<size_t>(tileH) * tileW), t.gh = t.j, t.gv = t.j;
    if (!mask.empty()) t.mask = t.j;
    for (int y = 0; y < tileH; ++y) {
      for (int x = 0; x < tileW; ++x) {
        const int py = y0 + y, px = x0 + x;
        t.at(t.j, y, x) = src.at<uchar>(py, px) << 7;
        if (x + 1 < tileW) t.at(t.gh, y, x) = std::abs(guide.at<uchar>(py, px + 1) - guide.at<uchar>(py, px));
        if (y + 1 < tileH) t.at(t.gv, y, x) = std::abs(guide.at<uchar>(py + 1, px) - guide.at<uchar>(py, px));
        if (!mask.empty()) t.at(t.mask, y, x) = maskAt(mask, py / 4, px / 4);
      }
    }
    filterModelTile(t, table, p);
    // The cores: strip k owns columns [kQ, (k + 1)Q) (the last one up to W), the top
    // tiles rows [0, H/2).
    const int strip = lane % 4;
    for (int py = lane < 4 ? 0 : h / 2; py < (lane < 4 ? h / 2 : h); ++py) {
      for (int px = strip * q; px < (strip == 3 ? w : (strip + 1) * q); ++px) {
        out.at<uchar>(py, px) = modelWriteBack(t.at(t.j, py - y0, px - x0));
      }
    }
  }
  return out;
}

// The chroma plane of V, U pairs: 2 x 2 tiles of ceil(size / 2) + 6, guided by the luma
// guide's even rows and columns; mask byte (y / 2, x / 2), clamped. A middle row or pair
// of an odd size comes from the top or left tiles.
inline cv::Mat chromaModel(const cv::Mat& guide, const cv::Mat& src, const cv::Mat& mask, const ModelParams& p,
                           const zaza::LynDTFilter& table) {
  const int hc = src.rows, wc = src.cols;
  const int tileW = (wc + 1) / 2 + 6, tileH = (hc + 1) / 2 + 6;
  const int xs[2] = {0, wc - tileW}, ys[2] = {0, hc - tileH};
  const int gxs[2] = {0, guide.cols / 2 - tileW}, gys[2] = {0, guide.rows / 2 - tileH};
  cv::Mat out(hc, wc, CV_8UC2);
  for (int tile = 0; tile < 4; ++tile) {
    const int right = tile % 2, bottom = tile / 2;
    for (int ch = 0; ch < 2; ++ch) {
      ModelTile t;
      t.rows = tileH, t.cols = tileW;
      t.j.resize(static_cast<size_t>(tileH) * tileW), t.gh = t.j, t.gv = t.j;
      if (!mask.empty()) t.mask = t.j;
      for (int y = 0; y < tileH; ++y) {
        for (int x = 0; x < tileW; ++x) {
          const int py = ys[bottom] + y, px = xs[right] + x;
          const int gy = 2 * (gys[bottom] + y), gx = 2 * (gxs[right] + x);
          t.at(t.j, y, x) = src.at<cv::Vec2b>(py, px)[ch] << 7;
          if (x + 1 < tileW) t.at(t.gh, y, x) = std::abs(guide.at<uchar>(gy, gx + 2) - guide.at<uchar>(gy, gx));
          if (y + 1 < tileH) t.at(t.gv, y, x) = std::abs(guide.at<uchar>(gy + 2, gx) - guide.at<uchar>(gy, gx));
          if (!mask.empty()) t.at(t.mask, y, x) = maskAt(mask, py / 2, px / 2);
        }
      }
      filterModelTile(t, table, p);
      const int midY = (hc + 1) / 2, midX = (wc + 1) / 2;
      for (int py = bottom ? midY : 0; py < (bottom ? hc : midY); ++py) {
        for (int px = right ? midX : 0; px < (right ? wc : midX); ++px) {
          out.at<cv::Vec2b>(py, px)[ch] = modelWriteBack(t.at(t.j, py - ys[bottom], px - xs[right]));
        }
      }
    }
  }
  return out;
}

}  // namespace zaza_test
