// A synthetic handheld burst for end-to-end runs: a procedural textured scene (or a
// photograph) seen through a known small homography per frame (shift, rotation, a
// little scale and perspective) with added noise, as NV21 planes, and the distance
// between two homographies over a frame.
//
// Depends on OpenCV only, so that the host tool can use it as well as the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <opencv2/core.hpp>
#include <vector>

namespace zaza_test {

struct Nv21Frame {
  cv::Mat y;   // rows x cols, CV_8UC1
  cv::Mat vu;  // rows/2 x cols/2, CV_8UC2 (V, U)
};

struct BurstSettings {
  cv::Size size{1920, 1080};
  int frames = 6;                // the anchor included
  double maxShift = 24.0;        // pixels, per axis
  double maxRotationDeg = 0.5;   // about the frame centre
  double maxScale = 0.002;       // relative
  double maxPerspective = 5e-4;  // change of the projective denominator at the frame's edge
  double noiseSigma = 2.0;       // luma; chroma gets half
  uint64_t seed = 7;
  // A BGR photograph to film instead of the procedural scene: it is stretched over the
  // whole scene canvas (the frame and its margins).
  cv::Mat photo;
  // Called with each frame's index and its noiseless planes before the noise is added,
  // for instance to put a moving object into some frames.
  std::function<void(int index, Nv21Frame& clean)> beforeNoise;
};

struct SyntheticBurst {
  std::vector<Nv21Frame> frames;  // frames[0] is the anchor
  std::vector<cv::Mat> truth;     // anchor-to-frame homographies, CV_64F; truth[0] is the identity
  Nv21Frame cleanAnchor;          // frames[0] as rendered before its noise was added
};

// A random handheld motion of the kind BurstSettings describes.
cv::Mat handheldHomography(cv::Size size, cv::RNG& rng, const BurstSettings& settings);

// The procedural scene, BGR, of the given size: shapes, letters and fine texture at
// many scales, so that corners exist at every pyramid level.
cv::Mat renderScene(cv::Size size, uint64_t seed);

// One frame of the scene: frame point H(p) shows what anchor point p shows. The scene
// canvas has `margin` extra pixels on each side; the anchor is its centre.
Nv21Frame renderFrame(const cv::Mat& canvas, int margin, const cv::Mat& H, cv::Size size, double noiseSigma,
                      cv::RNG& rng);
// renderFrame in its two steps: the noiseless frame, then Gaussian noise of
// noiseSigma on luma and half of it on chroma (nothing drawn from rng for 0).
Nv21Frame renderCleanFrame(const cv::Mat& canvas, int margin, const cv::Mat& H, cv::Size size);
void addNoise(Nv21Frame& f, double noiseSigma, cv::RNG& rng);

// The whole burst; truth[i] for the homographies as given, frames[0] unmoved.
SyntheticBurst renderBurst(const BurstSettings& settings);
SyntheticBurst renderBurst(const BurstSettings& settings, const std::vector<cv::Mat>& truth);

// BGR to NV21 (odd sizes lose the last chroma column or row) and back.
Nv21Frame bgrToNv21(const cv::Mat& bgr);
cv::Mat nv21ToBgr(const Nv21Frame& f);

// Mean distance in pixels between the images of a 32 x 32 grid over the frame under
// A and under B.
double meanGridDistance(const cv::Mat& A, const cv::Mat& B, cv::Size size);

}  // namespace zaza_test
