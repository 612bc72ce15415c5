// zaza_host: plays the camera pipeline host for one burst. It creates and configures an
// instance, optionally has the burst selected and ordered by sharpness, marks each
// frame running while it registers it to the anchor, and writes the registered frames
// as PNG images together with their valid rectangles and the registration confidence.
//
// Without image files it renders a synthetic handheld burst with known motion and also
// reports how well each frame was aligned.
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>
#include <string>
#include <vector>

#include "host_options.h"
#include "interface/context.h"
#include "orvix_zaza_t4.h"
#include "support/synthetic_burst.h"

namespace {

bool gVerbose = false;
std::mutex gLogMutex;
std::string gLastRegisterTotal;

}  // namespace

// The library's log lines come here (the tool exports this definition, which takes
// precedence over the system log's): kept for the summary, printed with --verbose.
extern "C" __attribute__((visibility("default"))) int __android_log_print(int prio, const char* tag, const char* fmt,
                                                                          ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  std::lock_guard<std::mutex> lock(gLogMutex);
  const std::string line(buf);
  if (line.find("ZazaRegister: Total") != std::string::npos) gLastRegisterTotal = line;
  if (gVerbose) std::fprintf(stderr, "%c/%s: %s\n", "??VDIWEFS"[prio & 7], tag, buf);
  return n;
}

namespace {

using zaza_test::Nv21Frame;

// Residual misalignment of a registered frame against the anchor, in pixels: the
// homography W with registered(W p) = anchor(p) up to gain and offset is estimated by
// enhanced correlation (ECC, which ignores the warp's slight darkening) at half size
// inside the valid rectangle, and its mean displacement over the frame is returned.
// For a frame rendered through H and registered through Hr, W = Hr^-1 H, so this is
// how far the applied homography is from the true one. -1 when ECC does not converge.
double residualMisalignment(const cv::Mat& anchorY, const cv::Mat& registeredY, const cv::Rect& roi) {
  cv::Mat a, r;
  cv::resize(anchorY, a, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
  cv::resize(registeredY, r, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
  cv::Mat mask = cv::Mat::zeros(a.size(), CV_8UC1);
  const cv::Rect inner =
      cv::Rect(roi.x / 2 + 8, roi.y / 2 + 8, roi.width / 2 - 16, roi.height / 2 - 16) & cv::Rect(0, 0, a.cols, a.rows);
  if (inner.width < 32 || inner.height < 32) return -1.0;
  mask(inner).setTo(255);
  cv::Mat W = cv::Mat::eye(3, 3, CV_32F);
  try {
    cv::findTransformECC(a, r, W, cv::MOTION_HOMOGRAPHY,
                         cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30, 1e-5), mask, 1);
  } catch (const cv::Exception&) {
    return -1.0;
  }
  cv::Mat W64;
  W.convertTo(W64, CV_64F);
  const cv::Mat S = (cv::Mat_<double>(3, 3) << 2, 0, 0, 0, 2, 0, 0, 0, 1);
  const cv::Mat full = S * W64 * S.inv();
  return zaza_test::meanGridDistance(full, cv::Mat::eye(3, 3, CV_64F), anchorY.size());
}

bool loadImages(const std::vector<std::string>& paths, std::vector<Nv21Frame>& frames) {
  for (const std::string& p : paths) {
    const cv::Mat bgr = cv::imread(p, cv::IMREAD_COLOR);
    if (bgr.empty()) {
      std::fprintf(stderr, "cannot read %s\n", p.c_str());
      return false;
    }
    if (!frames.empty() && bgr.size() != frames[0].y.size()) {
      std::fprintf(stderr, "%s: size %dx%d differs from the first image's\n", p.c_str(), bgr.cols, bgr.rows);
      return false;
    }
    frames.push_back(zaza_test::bgrToNv21(bgr));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  zaza_host::HostOptions opt;
  int exitCode = 0;
  if (!zaza_host::parseHostOptions(argc, argv, opt, exitCode)) return exitCode;
  gVerbose = opt.verbose;

  std::vector<Nv21Frame> frames;
  std::vector<cv::Mat> truth;  // anchor-to-frame homographies of a synthetic burst
  if (opt.images.empty()) {
    const zaza_test::BurstSettings& settings = opt.burst;
    std::printf("synthetic burst: %d frames of %dx%d, shifts up to %.1f px, rotations up to %.2f deg, noise %.1f\n",
                settings.frames, settings.size.width, settings.size.height, settings.maxShift, settings.maxRotationDeg,
                settings.noiseSigma);
    zaza_test::SyntheticBurst burst = zaza_test::renderBurst(settings);
    frames = std::move(burst.frames);
    truth = std::move(burst.truth);
  } else if (!loadImages(opt.images, frames)) {
    return 1;
  }
  if (frames.size() < 2) {
    std::fprintf(stderr, "a burst needs at least two frames\n");
    return 1;
  }
  const int W = frames[0].y.cols;
  const int H = frames[0].y.rows;

  ZazaHandle handle = Mfnry303();
  if (handle == nullptr) {
    std::fprintf(stderr, "Mfnry303: out of memory\n");
    return 1;
  }
  uint32_t status = Mfnrjmf9K6K5NQ(handle, opt.enableGyro, opt.imageRegDesc, opt.imageRegMode, opt.deghostingStrength,
                                   opt.localMotionSmoothingStrength, opt.dtfYStrength, opt.dtfChromaStrength);
  if (status != ZAZA_OK) {
    std::fprintf(stderr, "Mfnrjmf9K6K5NQ: status 0x%x\n", status);
    Mfnry404(handle);
    return 1;
  }

  // The burst as the host holds it: plane pointers, in capture order.
  std::vector<uint8_t*> yPlanes, vuPlanes;
  for (Nv21Frame& f : frames) {
    yPlanes.push_back(f.y.data);
    vuPlanes.push_back(f.vu.data);
  }
  const uint32_t strideY = static_cast<uint32_t>(frames[0].y.step[0]);
  const uint32_t strideVU = static_cast<uint32_t>(frames[0].vu.step[0]);
  std::vector<int> order(frames.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  if (opt.sharpness) {
    std::vector<uint8_t*> yKept(yPlanes.size()), vuKept(vuPlanes.size());
    const uint32_t kept = EstimateSharpnessScoreAndSortAnchorToFirst(
        handle, yPlanes.data(), vuPlanes.data(), strideY, strideVU, static_cast<uint32_t>(W), static_cast<uint32_t>(H),
        static_cast<uint32_t>(yPlanes.size()), yKept.data(), vuKept.data());
    order.clear();
    for (uint32_t k = 0; k < kept; ++k) {
      for (size_t i = 0; i < yPlanes.size(); ++i) {
        if (yPlanes[i] == yKept[k]) order.push_back(static_cast<int>(i));
      }
    }
    std::printf("sharpness selection kept %u of %zu frames, order:", kept, frames.size());
    for (int i : order) std::printf(" %d", i);
    std::printf("\n");
  }

  std::error_code ec;
  std::filesystem::create_directories(opt.outDir, ec);
  const int anchor = order[0];
  cv::imwrite(opt.outDir + "/frame_0_anchor.png", zaza_test::nv21ToBgr(frames[static_cast<size_t>(anchor)]));

  const zaza::ZazaContext* ctx = zaza::contextFromHandle(handle);  // read for the report only
  double sumResidual = 0;
  int measured = 0;
  for (size_t k = 1; k < order.size(); ++k) {
    const Nv21Frame& f = frames[static_cast<size_t>(order[k])];
    Nv21Frame out{cv::Mat(H, W, CV_8UC1, cv::Scalar(0)), cv::Mat(H / 2, W / 2, CV_8UC2, cv::Scalar(128, 128))};
    ZazaRect rect{0, 0, 0, 0};
    ZazaSetFrameRunningState(handle, 1);
    status = MfnriKtXNRGAUM(handle, yPlanes[static_cast<size_t>(anchor)], 0, strideY, 0, f.y.data, f.vu.data, strideY,
                            strideVU, static_cast<uint32_t>(W), static_cast<uint32_t>(H), out.y.data, out.vu.data,
                            static_cast<uint32_t>(out.y.step[0]), static_cast<uint32_t>(out.vu.step[0]), 0, &rect);
    ZazaSetFrameRunningState(handle, 0);
    if (status != ZAZA_OK) {
      std::fprintf(stderr, "MfnriKtXNRGAUM, frame %d: status 0x%x\n", order[k], status);
      continue;
    }
    const std::string name = opt.outDir + "/frame_" + std::to_string(k) + "_registered.png";
    cv::imwrite(name, zaza_test::nv21ToBgr(out));
    std::printf("frame %d: valid rect {%d, %d, %d, %d}, confidence %.6f", order[k], rect.x, rect.y, rect.width,
                rect.height, static_cast<double>(ctx->transform_confidence));
    if (!truth.empty()) {
      const cv::Mat trueH = truth[static_cast<size_t>(order[k])] * truth[static_cast<size_t>(anchor)].inv();
      const double motion = zaza_test::meanGridDistance(trueH, cv::Mat::eye(3, 3, CV_64F), cv::Size(W, H));
      const double residual = residualMisalignment(frames[static_cast<size_t>(anchor)].y, out.y,
                                                   cv::Rect(rect.x, rect.y, rect.width, rect.height));
      std::printf(", true motion %.2f px, residual after registration ", motion);
      if (residual >= 0) {
        std::printf("%.3f px", residual);
        sumResidual += residual;
        ++measured;
      } else {
        std::printf("not measurable");
      }
    }
    const size_t ms = gLastRegisterTotal.find("Total ");
    if (ms != std::string::npos) {
      std::string t = gLastRegisterTotal.substr(ms + 6);
      while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
      std::printf(", %s", t.c_str());
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  if (measured > 0)
    std::printf("mean residual misalignment: %.3f px over %d frames\n", sumResidual / measured, measured);
  std::printf("registered frames written to %s/\n", opt.outDir.c_str());
  Mfnry404(handle);
  return 0;
}
