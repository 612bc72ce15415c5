/*
 * Builds NV21 bursts whose motion is known exactly, and measures how far two homographies
 * disagree. A scene, drawn from a seed or resized from a photo, fills a canvas larger than the
 * frame by a margin on every side. Each frame is that canvas warped by its own homography,
 * converted to NV21, passed to an optional hook and then given noise. The homographies map anchor
 * points to frame points and are returned with the frames as the truth. Random values come from
 * seeded generators, so the order of the draws is part of the result.
 */
#include "support/synthetic_burst.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <string>

#include "support/homographies.h"

namespace zaza_test {
namespace {

cv::Scalar randomColor(cv::RNG& rng) {
  return cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256));
}

// Pads to even width and height by repeating the last column and row.
cv::Mat padToEven(const cv::Mat& m) {
  cv::Mat out;
  cv::copyMakeBorder(m, out, 0, m.rows & 1, 0, m.cols & 1, cv::BORDER_REPLICATE);
  return out;
}

}  // namespace

// Rotates and scales about the frame centre, then shifts. The perspective terms are divided by the
// half size, so each changes w by at most its setting at the frame edge: with cx = 320 and a limit
// of 0.01, px is at most 0.01 / 320. The lower bound of 1 avoids a division by zero for one-pixel
// sides.
cv::Mat handheldHomography(cv::Size size, cv::RNG& rng, const BurstSettings& settings) {
  const double cx = 0.5 * (size.width - 1);
  const double cy = 0.5 * (size.height - 1);
  const double a = rng.uniform(-settings.maxRotationDeg, settings.maxRotationDeg) * CV_PI / 180.0;
  const double sc = 1.0 + rng.uniform(-settings.maxScale, settings.maxScale);
  const double tx = rng.uniform(-settings.maxShift, settings.maxShift);
  const double ty = rng.uniform(-settings.maxShift, settings.maxShift);
  const double px = rng.uniform(-settings.maxPerspective, settings.maxPerspective) / std::max(1.0, cx);
  const double py = rng.uniform(-settings.maxPerspective, settings.maxPerspective) / std::max(1.0, cy);
  const cv::Mat toCentre = translation(-cx, -cy);
  const cv::Mat back = translation(cx + tx, cy + ty);
  const cv::Mat motion = (cv::Mat_<double>(3, 3) << sc * std::cos(a), -sc * std::sin(a), 0, sc * std::sin(a),
                          sc * std::cos(a), 0, px, py, 1);
  cv::Mat H = back * motion * toCentre;
  // Moving the centre to the origin and back leaves H(2,2) at 1 - px * cx - py * cy, so it is
  // scaled back to 1.
  return H / H.at<double>(2, 2);
}

cv::Mat renderScene(cv::Size size, uint64_t seed) {
  cv::RNG rng(seed);
  // Smooth coloured background.
  cv::Mat low(std::max(2, size.height / 48), std::max(2, size.width / 48), CV_8UC3);
  rng.fill(low, cv::RNG::UNIFORM, 30, 225);
  cv::Mat img;
  cv::resize(low, img, size, 0, 0, cv::INTER_CUBIC);

  // Shapes and letters whose sizes are spread evenly on a log scale from a few pixels
  // to a tenth of the frame.
  const double area = static_cast<double>(size.area());
  // One shape per 900 pixels plus 8, so a 300 x 300 canvas gets 108.
  const int count = static_cast<int>(area / 900.0) + 8;
  // Never below 8, which keeps the upper limit above the smallest side of 3 on tiny canvases.
  const double maxSide = std::max(8.0, 0.1 * std::min(size.width, size.height) + 6.0);
  for (int i = 0; i < count; ++i) {
    // Uniform in the logarithm: sides from 3 to 6 are as likely as sides from 6 to 12.
    const double s = std::exp(rng.uniform(std::log(3.0), std::log(maxSide)));
    const cv::Point2f c(rng.uniform(0.f, static_cast<float>(size.width)),
                        rng.uniform(0.f, static_cast<float>(size.height)));
    const cv::Scalar colour = randomColor(rng);
    switch (rng.uniform(0, 4)) {
      case 0: {
        const cv::RotatedRect rr(c, cv::Size2f(static_cast<float>(s), static_cast<float>(s * rng.uniform(0.4, 1.6))),
                                 rng.uniform(0.f, 180.f));
        cv::Point2f pts[4];
        rr.points(pts);
        std::vector<cv::Point> poly(pts, pts + 4);
        cv::fillConvexPoly(img, poly, colour, cv::LINE_AA);
        break;
      }
      case 1:
        cv::circle(img, c, std::max(1, static_cast<int>(s / 2)), colour, rng.uniform(0, 2) ? -1 : 2, cv::LINE_AA);
        break;
      case 2: {
        const double ang = rng.uniform(0.0, CV_PI);
        const cv::Point2f d(static_cast<float>(std::cos(ang) * s), static_cast<float>(std::sin(ang) * s));
        // s / 10 truncates to 0 for short lines, and OpenCV needs a thickness of at least 1.
        cv::line(img, c - d, c + d, colour, std::max(1, static_cast<int>(s / 10)), cv::LINE_AA);
        break;
      }
      default: {
        const std::string letter(1, static_cast<char>('A' + rng.uniform(0, 26)));
        const double fs = s / 22.0;
        cv::putText(img, letter, c, cv::FONT_HERSHEY_SIMPLEX, fs, colour, std::max(1, static_cast<int>(s / 12)),
                    cv::LINE_AA);
        break;
      }
    }
  }

  // Fine texture, then a slight blur so that resampling the scene stays faithful.
  cv::Mat grain(size, CV_16SC3);
  rng.fill(grain, cv::RNG::NORMAL, 0, 10);
  cv::Mat img16;
  img.convertTo(img16, CV_16SC3);
  img16 += grain;
  img16.convertTo(img, CV_8UC3);
  cv::GaussianBlur(img, img, cv::Size(0, 0), 0.7);
  return img;
}

// Luma keeps the full size while chroma is rounded down: a 5 x 3 image is padded to 6 x 4 for the
// conversion, then cropped to 5 x 3 luma and 2 x 1 V,U pairs. Below two pixels in either direction
// there is no chroma, and luma is the grey image.
Nv21Frame bgrToNv21(const cv::Mat& bgr) {
  const int W = bgr.cols;
  const int H = bgr.rows;
  Nv21Frame f;
  f.y.create(H, W, CV_8UC1);
  f.vu.create(H / 2, W / 2, CV_8UC2);
  if (W < 2 || H < 2) {
    cv::Mat ycc;
    if (!bgr.empty()) cv::cvtColor(bgr, ycc, cv::COLOR_BGR2GRAY);
    if (!ycc.empty()) ycc.copyTo(f.y);
    f.vu.setTo(cv::Scalar(128, 128));
    return f;
  }
  const cv::Mat even = padToEven(bgr);
  cv::Mat i420;
  cv::cvtColor(even, i420, cv::COLOR_BGR2YUV_I420);
  const int we = even.cols;
  const int he = even.rows;
  i420(cv::Rect(0, 0, W, H)).copyTo(f.y);
  const cv::Mat u(he / 2, we / 2, CV_8UC1, i420.ptr(he));
  // I420 stores the V plane straight after U without row padding, so V is reached by a byte
  // offset: 2 * 3 = 6 bytes for a 6 x 4 image.
  const cv::Mat v(he / 2, we / 2, CV_8UC1, i420.ptr(he) + (he / 2) * (we / 2));
  cv::Mat vu;
  cv::merge(std::vector<cv::Mat>{v, u}, vu);
  vu(cv::Rect(0, 0, W / 2, H / 2)).copyTo(f.vu);
  return f;
}

cv::Mat nv21ToBgr(const Nv21Frame& f) {
  const int W = f.y.cols;
  const int H = f.y.rows;
  if (W < 2 || H < 2) {
    cv::Mat bgr;
    cv::cvtColor(f.y, bgr, cv::COLOR_GRAY2BGR);
    return bgr;
  }
  const int we = W + (W & 1);
  const int he = H + (H & 1);
  cv::Mat buf(he + he / 2, we, CV_8UC1);
  cv::Mat yPart = buf(cv::Rect(0, 0, we, he));
  // yPart already has the output's size and type, so copyMakeBorder writes into buf instead of
  // allocating; the same holds for vuPart below. A mismatch would leave buf unfilled.
  cv::copyMakeBorder(f.y, yPart, 0, he - H, 0, we - W, cv::BORDER_REPLICATE);
  cv::Mat vuPart(he / 2, we / 2, CV_8UC2, buf.ptr(he));
  cv::copyMakeBorder(f.vu, vuPart, 0, he / 2 - f.vu.rows, 0, we / 2 - f.vu.cols, cv::BORDER_REPLICATE);
  cv::Mat bgr;
  cv::cvtColor(buf, bgr, cv::COLOR_YUV2BGR_NV21);
  return bgr(cv::Rect(0, 0, W, H)).clone();
}

Nv21Frame renderCleanFrame(const cv::Mat& canvas, int margin, const cv::Mat& H, cv::Size size) {
  // Frame point q shows anchor point H^-1(q), which is canvas point H^-1(q) + margin.
  const cv::Mat shift = translation(margin, margin);
  // With H a shift by (5, 0) and a margin of 20, frame pixel (0, 0) reads canvas pixel (15, 20).
  const cv::Mat frameToCanvas = shift * H.inv();
  cv::Mat bgr;
  cv::warpPerspective(canvas, bgr, frameToCanvas, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REFLECT);
  return bgrToNv21(bgr);
}

// Sums are formed in signed 16 bits and saturated on the way back, so 3 with noise of -10 becomes
// 0. Chroma gets half the sigma. Without noise, rng does not advance.
void addNoise(Nv21Frame& f, double noiseSigma, cv::RNG& rng) {
  if (noiseSigma <= 0) return;
  cv::Mat n(f.y.size(), CV_16SC1);
  rng.fill(n, cv::RNG::NORMAL, 0, noiseSigma);
  cv::Mat y16;
  f.y.convertTo(y16, CV_16SC1);
  y16 += n;
  y16.convertTo(f.y, CV_8UC1);
  if (!f.vu.empty()) {
    cv::Mat nc(f.vu.size(), CV_16SC2);
    rng.fill(nc, cv::RNG::NORMAL, 0, noiseSigma / 2);
    cv::Mat c16;
    f.vu.convertTo(c16, CV_16SC2);
    c16 += nc;
    c16.convertTo(f.vu, CV_8UC2);
  }
}

Nv21Frame renderFrame(const cv::Mat& canvas, int margin, const cv::Mat& H, cv::Size size, double noiseSigma,
                      cv::RNG& rng) {
  Nv21Frame f = renderCleanFrame(canvas, margin, H, size);
  addNoise(f, noiseSigma, rng);
  return f;
}

SyntheticBurst renderBurst(const BurstSettings& settings, const std::vector<cv::Mat>& truth) {
  // The margin grows with the motion limits so that warped frames stay on the canvas. For a 1000 x
  // 800 frame, a shift of 10, 1 degree and a scale of 0.01, reach is 20 + 27.5 and the margin 48 +
  // 8 = 56.
  const double reach = std::max(settings.maxShift, 8.0) * 2.0 +
                       (settings.maxRotationDeg * CV_PI / 180.0 + settings.maxScale + settings.maxPerspective) *
                           std::max(settings.size.width, settings.size.height);
  const int margin = static_cast<int>(std::ceil(reach)) + 8;
  const cv::Size canvasSize = settings.size + cv::Size(2 * margin, 2 * margin);
  cv::Mat canvas;
  if (settings.photo.empty()) {
    canvas = renderScene(canvasSize, settings.seed);
  } else {
    cv::resize(settings.photo, canvas, canvasSize, 0, 0, cv::INTER_CUBIC);
  }
  // Starts from another state than the scene and motion generators, which both start from the seed
  // itself.
  cv::RNG rng(settings.seed * 7919 + 1);
  SyntheticBurst b;
  for (const cv::Mat& H : truth) {
    b.truth.push_back(H.clone());
    Nv21Frame f = renderCleanFrame(canvas, margin, H, settings.size);
    if (settings.beforeNoise) settings.beforeNoise(static_cast<int>(b.frames.size()), f);
    // Taken after the hook and before the noise. The clones are needed because cv::Mat copies
    // share pixels and addNoise writes into them.
    if (b.frames.empty()) b.cleanAnchor = Nv21Frame{f.y.clone(), f.vu.clone()};
    addNoise(f, settings.noiseSigma, rng);
    b.frames.push_back(std::move(f));
  }
  return b;
}

SyntheticBurst renderBurst(const BurstSettings& settings) {
  cv::RNG rng(settings.seed);
  // The anchor is the identity and is present even when settings.frames is 0.
  std::vector<cv::Mat> truth{cv::Mat::eye(3, 3, CV_64F)};
  for (int i = 1; i < settings.frames; ++i) truth.push_back(handheldHomography(settings.size, rng, settings));
  return renderBurst(settings, truth);
}

// Mean distance in pixels between the images of a 32 x 32 grid that includes the frame's corners.
// The identity against a shift by (3, 4) gives 5.
double meanGridDistance(const cv::Mat& A, const cv::Mat& B, cv::Size size) {
  std::vector<cv::Point2f> grid;
  const int n = 32;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      grid.emplace_back(static_cast<float>(i * (size.width - 1) / (n - 1.0)),
                        static_cast<float>(j * (size.height - 1) / (n - 1.0)));
    }
  }
  std::vector<cv::Point2f> a, b;
  cv::Mat Ad, Bd;
  A.convertTo(Ad, CV_64F);
  B.convertTo(Bd, CV_64F);
  cv::perspectiveTransform(grid, a, Ad);
  cv::perspectiveTransform(grid, b, Bd);
  double sum = 0;
  for (size_t k = 0; k < grid.size(); ++k) sum += std::hypot(a[k].x - b[k].x, a[k].y - b[k].y);
  return sum / static_cast<double>(grid.size());
}

}  // namespace zaza_test
