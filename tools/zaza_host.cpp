// zaza_host: plays the camera pipeline host for one burst. It creates and configures an
// instance, optionally has the burst selected and ordered by sharpness, marks each
// frame running while it registers it to the anchor, then while it merges the anchor
// and the registered frames into one, and writes the anchor, the registered frames and
// the merged frame as PNG images. The merged frame starts as a copy of the anchor, as
// a camera host starts it, so that outside the good region it shows the anchor on
// every road. It reports per frame whether the library warped it or copied it
// unwarped, its valid rectangle and the registration confidence; for the merge the
// good region, the blend confidence, the frames blended, the road the denoising took
// and why, the time, the luma level and the noise before and after.
//
// Without image files it renders a synthetic handheld burst with known motion and also
// reports how well each frame was aligned and how far anchor and merged frame lie from
// the anchor rendered without noise.
//
// Exit status 0 only when every frame was registered and merged and every file
// written; 1 for any failure, named on stderr; 2 for a refused command line.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "entry_status.h"
#include "host_options.h"
#include "image_input.h"
#include "image_quality.h"
#include "interface/context.h"
#include "library_log.h"
#include "orvix_zaza_t4.h"
#include "residual.h"
#include "run_output.h"
#include "support/synthetic_burst.h"

namespace {

using zaza_host::HostOptions;
using zaza_test::Nv21Frame;

void expectOk(const std::string& entry, uint32_t status) {
  if (status != ZAZA_OK) throw std::runtime_error(entry + " returned " + zaza_host::statusName(status));
}

// One instance of the library, destroyed also when the run fails.
class Instance {
 public:
  Instance() : handle_(Mfnry303()) {
    if (handle_ == nullptr) throw std::runtime_error("Mfnry303 returned no instance (out of memory)");
  }
  ~Instance() {
    if (handle_ != nullptr) Mfnry404(handle_);
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  ZazaHandle get() const { return handle_; }
  void destroy() {
    const ZazaHandle h = handle_;
    handle_ = nullptr;
    expectOk("Mfnry404", Mfnry404(h));
  }

 private:
  ZazaHandle handle_;
};

double msSince(int64_t t0) { return static_cast<double>(cv::getTickCount() - t0) * 1000.0 / cv::getTickFrequency(); }

std::string rectText(const ZazaRect& r) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "x=%d y=%d w=%d h=%d", r.x, r.y, r.width, r.height);
  return buf;
}

struct Burst {
  std::vector<Nv21Frame> frames;
  std::vector<cv::Mat> truth;      // anchor-to-frame homographies of a synthetic burst
  Nv21Frame cleanFirst;            // a synthetic burst's first frame without noise
  std::vector<std::string> names;  // the input files, when read from files
};

// One frame as registration left it.
struct RegisteredFrame {
  Nv21Frame planes;
  ZazaRect rect{0, 0, 0, 0};
  bool copiedUnwarped = false;     // no acceptable homography (or too small to register)
  bool measured = false;           // a synthetic burst: the residual was looked for
  std::optional<double> residual;  // the residual misalignment, when measurable
};

// "1 frame", "2 frames".
std::string plural(size_t n, const char* noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

// "frame 3", or "frame 3 (c.jpg)" for a burst read from files.
std::string frameLabel(const Burst& burst, int index) {
  std::string label = "frame " + std::to_string(index);
  if (!burst.names.empty()) label += " (" + burst.names[static_cast<size_t>(index)] + ")";
  return label;
}

void checkInputsExist(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    std::error_code ec;
    if (!std::filesystem::exists(p, ec)) throw std::runtime_error("cannot read " + p + ": no such file");
    if (!std::filesystem::is_regular_file(p, ec)) throw std::runtime_error("cannot read " + p + ": not a file");
  }
}

Burst loadImages(const std::vector<std::string>& paths) {
  Burst burst;
  std::vector<std::string> notes;
  for (const std::string& p : paths) {
    const zaza_host::BurstImage image = zaza_host::readBurstImage(p);
    const cv::Mat& bgr = image.bgr;
    if (!burst.frames.empty() && bgr.size() != burst.frames[0].y.size()) {
      throw std::runtime_error(p + ": size " + std::to_string(bgr.cols) + "x" + std::to_string(bgr.rows) +
                               " differs from the first image's " + std::to_string(burst.frames[0].y.cols) + "x" +
                               std::to_string(burst.frames[0].y.rows) + " (all frames must have one size)");
    }
    burst.frames.push_back(zaza_test::bgrToNv21(bgr));
    burst.names.push_back(p);
    if (!image.metadataWarning.empty()) {
      notes.push_back(p + ": the decoder warned about metadata only, the picture is whole (" + image.metadataWarning +
                      ")");
    }
  }
  std::printf("burst of %s, %dx%d\n", plural(paths.size(), "image file").c_str(), burst.frames[0].y.cols,
              burst.frames[0].y.rows);
  for (const std::string& note : notes) std::printf("  %s\n", note.c_str());
  return burst;
}

Burst renderSynthetic(const zaza_test::BurstSettings& s) {
  std::printf(
      "rendering a synthetic burst: %s of %dx%d, shifts up to %g px, rotations up to %g deg, "
      "noise %g, seed %llu\n",
      plural(static_cast<size_t>(s.frames), "frame").c_str(), s.size.width, s.size.height, s.maxShift, s.maxRotationDeg,
      s.noiseSigma, static_cast<unsigned long long>(s.seed));
  const int64_t t0 = cv::getTickCount();
  zaza_test::SyntheticBurst rendered = zaza_test::renderBurst(s);
  std::printf("rendered in %.1f ms\n", msSince(t0));
  Burst burst;
  burst.frames = std::move(rendered.frames);
  burst.truth = std::move(rendered.truth);
  burst.cleanFirst = std::move(rendered.cleanAnchor);
  return burst;
}

// The frames the sharpness entry keeps, by input index, sharpest first.
std::vector<int> selectBySharpness(ZazaHandle handle, const Burst& burst) {
  // The burst as the host holds it: plane pointers, in capture order.
  std::vector<uint8_t*> yPlanes, vuPlanes;
  for (const Nv21Frame& f : burst.frames) {
    yPlanes.push_back(f.y.data);
    vuPlanes.push_back(f.vu.data);
  }
  const Nv21Frame& first = burst.frames[0];
  const size_t n = yPlanes.size();
  std::vector<uint8_t*> yKept(n, nullptr), vuKept(n, nullptr);
  const uint32_t kept = EstimateSharpnessScoreAndSortAnchorToFirst(
      handle, yPlanes.data(), vuPlanes.data(), static_cast<uint32_t>(first.y.step[0]),
      static_cast<uint32_t>(first.vu.step[0]), static_cast<uint32_t>(first.y.cols), static_cast<uint32_t>(first.y.rows),
      static_cast<uint32_t>(n), yKept.data(), vuKept.data());
  if (kept == 0 || kept > n) {
    throw std::runtime_error("EstimateSharpnessScoreAndSortAnchorToFirst kept " + std::to_string(kept) + " of " +
                             std::to_string(n) + " frames");
  }
  std::vector<int> order;
  std::vector<bool> isKept(n, false);
  for (uint32_t k = 0; k < kept; ++k) {
    size_t i = 0;
    while (i < n && !(yPlanes[i] == yKept[k] && vuPlanes[i] == vuKept[k])) ++i;
    if (i == n || isKept[i]) {
      throw std::runtime_error("EstimateSharpnessScoreAndSortAnchorToFirst returned planes that are not the burst's");
    }
    isKept[i] = true;
    order.push_back(static_cast<int>(i));
  }
  std::printf("sharpness selection kept %u of %s, sharpest first:", kept, plural(n, "frame").c_str());
  for (int i : order) std::printf(" %d", i);
  if (kept < n) {
    std::printf("; dropped:");
    for (size_t i = 0; i < n; ++i) {
      if (!isKept[i]) std::printf(" %zu", i);
    }
  }
  std::printf("\n");
  return order;
}

// Why registration lowered the registration confidence, from its log line and the
// size of the step (k / N of the confidence, N the frames the instance counts).
std::string loweringReason(const zaza_host::RegisterLog& log, float before, float after, uint32_t divisor) {
  if (log.tooManyOutliers) return "too many outliers at the coarse level";
  if (after > 0.0f && divisor > 0) {
    const double step = (static_cast<double>(before) - static_cast<double>(after)) * divisor;
    if (std::fabs(step - 0.75) < 0.01) return "too few inliers to refine it locally: the coarse estimate kept";
    if (std::fabs(step - 0.5) < 0.01) return "its local refinement failed: the coarse estimate kept";
  }
  return "the coarse estimate kept";
}

// Registers frame `index` of the burst to the anchor, marked running around the call,
// reports what the library did and writes the registered frame. Returns the registered
// planes, their valid rectangle and, when the burst is synthetic and it could be
// measured, the residual misalignment.
RegisteredFrame registerAndWrite(ZazaHandle handle, const Burst& burst, int anchor, int index,
                                 zaza_host::RunOutput& output) {
  const Nv21Frame& a = burst.frames[static_cast<size_t>(anchor)];
  const Nv21Frame& f = burst.frames[static_cast<size_t>(index)];
  const int W = f.y.cols;
  const int H = f.y.rows;
  const std::string label = frameLabel(burst, index);
  std::printf("%s: registering\n", label.c_str());

  RegisteredFrame result;
  result.planes =
      Nv21Frame{cv::Mat(H, W, CV_8UC1, cv::Scalar(0)), cv::Mat(H / 2, W / 2, CV_8UC2, cv::Scalar(128, 128))};
  Nv21Frame& out = result.planes;
  ZazaRect& rect = result.rect;
  const zaza::ZazaContext* ctx = zaza::contextFromHandle(handle);  // read for the report only
  const float confidenceBefore = ctx->transform_confidence;
  zaza_host::resetRegisterLog();
  const int64_t t0 = cv::getTickCount();
  ZazaSetFrameRunningState(handle, 1);
  const uint32_t status =
      MfnriKtXNRGAUM(handle, a.y.data, 0, static_cast<uint32_t>(a.y.step[0]), 0, f.y.data, f.vu.data,
                     static_cast<uint32_t>(f.y.step[0]), static_cast<uint32_t>(f.vu.step[0]), static_cast<uint32_t>(W),
                     static_cast<uint32_t>(H), out.y.data, out.vu.data, static_cast<uint32_t>(out.y.step[0]),
                     static_cast<uint32_t>(out.vu.step[0]), 0, &rect);
  ZazaSetFrameRunningState(handle, 0);
  const double entryMs = msSince(t0);
  expectOk("MfnriKtXNRGAUM for " + label, status);
  const zaza_host::RegisterLog log = zaza_host::registerLog();
  const float confidence = ctx->transform_confidence;

  // The library copies frames below its smallest size unwarped without trying to
  // register them; the others it warps, or copies when it finds no acceptable
  // homography (it then logs no warp matrix).
  std::string verdict;
  if (W < ZAZA_MIN_REGISTER_SIZE || H < ZAZA_MIN_REGISTER_SIZE) {
    verdict = "too small to register (under " + std::to_string(ZAZA_MIN_REGISTER_SIZE) + " px): copied unwarped";
    result.copiedUnwarped = true;
  } else if (log.warped) {
    verdict = "registered and warped";
  } else {
    verdict = "copied unwarped (no acceptable homography)";
    result.copiedUnwarped = true;
  }
  const bool whole = rect.x == 0 && rect.y == 0 && rect.width == W && rect.height == H;
  std::printf("%s: %s, valid rect %s%s, registration confidence %.6f\n", label.c_str(), verdict.c_str(),
              rectText(rect).c_str(), whole ? " (the whole frame)" : "", static_cast<double>(confidence));
  if (confidence < confidenceBefore) {
    std::printf("  registration confidence lowered from %.6f (%s)\n", static_cast<double>(confidenceBefore),
                loweringReason(log, confidenceBefore, confidence, ctx->nSharpestFramesSelected).c_str());
  }
  if (log.totalMs) {
    std::printf("  %.2f ms in the register entry (the library's own time: %.2f ms)\n", entryMs, *log.totalMs);
  } else {
    std::printf("  %.2f ms in the register entry (the library reported no time)\n", entryMs);
  }

  if (!burst.truth.empty()) {
    const cv::Mat trueH = burst.truth[static_cast<size_t>(index)] * burst.truth[static_cast<size_t>(anchor)].inv();
    const double motion = zaza_test::meanGridDistance(trueH, cv::Mat::eye(3, 3, CV_64F), cv::Size(W, H));
    std::printf("  true motion %.2f px, residual misalignment after registration ", motion);
    // A registered frame is at most its whole motion off, give or take the warp; ECC
    // results beyond that have run away.
    const zaza_host::ResidualMeasure residual =
        zaza_host::residualMisalignment(a.y, out.y, cv::Rect(rect.x, rect.y, rect.width, rect.height), motion + 2.0);
    result.measured = true;
    result.residual = residual.px;
    if (residual.px) {
      std::printf("%.3f px\n", *residual.px);
    } else {
      std::printf("not measurable (%s)\n", residual.notMeasurable);
    }
  }

  const std::string name = zaza_host::frameFileName(index, false);
  output.writeImage(name, zaza_test::nv21ToBgr(out));
  std::printf("  wrote %s\n", name.c_str());
  return result;
}

// The roads by the net blend confidence in 1/32: from 4 on the merge ends with the
// balancing (the middle road), from 28 on with one filter pass before it (the high
// road); below 4 it averages with the anchor (the low road).
constexpr int kBalancingMinSteps = 4;
constexpr int kHighRoadMinSteps = 28;

// What the merge started from, besides the frames: for the road's reasons.
struct MergeFacts {
  size_t frames = 0;              // the anchor included
  size_t copiedUnwarped = 0;      // registered frames the library did not warp
  float confidenceBefore = 1.0f;  // the registration confidence as the merge began
  float confidenceAfter = 1.0f;   // and as it ended
  zaza_host::ProcessLog log;
};

// Why the merge took the low road, from what the library logged and the registration
// confidence it started with.
std::string lowRoadReason(const MergeFacts& m) {
  if (m.log.highVariance) return "high variance between the frames: the anchor alone is denoised";
  if (m.log.meanShiftFrames > 0) {
    return plural(static_cast<size_t>(m.log.meanShiftFrames), "frame") +
           " exposed differently from the anchor: the anchor alone is denoised";
  }
  if (m.confidenceBefore < 0.5f) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "registration confidence %.2f: the anchor is denoised with little of the frames",
                  static_cast<double>(m.confidenceBefore));
    return buf;
  }
  const std::string moving = "the motion masks find the frames moving almost everywhere";
  const std::string little = ": the anchor is denoised with little of the frames";
  if (m.copiedUnwarped > 0) {
    return std::to_string(m.copiedUnwarped) + " of " + plural(m.frames - 1, "registered frame") +
           " copied unwarped and " + moving + little;
  }
  return moving + little;
}

// The road the spatial denoising took, from what the library logged, and why where it
// leaves the frames out.
std::string roadName(const MergeFacts& m) {
  if (m.log.anchorAlone) {
    const zaza_host::SmallRegion& r = *m.log.anchorAlone;
    if (r.width <= 0 || r.height <= 0) {
      return "single frame (the good region of the burst is empty: the anchor alone is denoised, over the whole "
             "frame)";
    }
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "single frame (the good region of the burst, x=%d y=%d w=%d h=%d, is below the %d x %d the merge "
                  "needs: the anchor alone is denoised, over the whole frame)",
                  r.x, r.y, r.width, r.height, r.minSide, r.minSide);
    return buf;
  }
  if (m.frames == 1) return "single frame (nothing registered: the anchor alone is denoised)";
  if (m.log.netBlend) {
    const int steps = m.log.netBlend->confidenceSteps;
    const std::string confidence = " (net blend confidence " + std::to_string(steps) + "/32)";
    if (steps < kBalancingMinSteps) return "low" + confidence + ": " + lowRoadReason(m);
    if (steps >= kHighRoadMinSteps) return "high" + confidence;
    return "middle" + confidence;
  }
  return "skip (little noise left after the averaging: not denoised)";
}

std::string decibels(double psnr) {
  if (std::isinf(psnr)) return "inf dB";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f dB", psnr);
  return buf;
}

void printError(const char* what, const cv::Mat& anchor, const cv::Mat& merged, const cv::Mat& clean) {
  const zaza_host::PlaneError a = zaza_host::planeError(anchor, clean);
  const zaza_host::PlaneError m = zaza_host::planeError(merged, clean);
  if (a.rms == 0) {
    // A burst rendered without noise: the anchor is the reference itself.
    std::printf("  %-6s RMS error anchor %.3f, merged %.3f; PSNR: no noise to measure\n", what, a.rms, m.rms);
    return;
  }
  std::printf("  %-6s RMS error anchor %.3f, merged %.3f; PSNR anchor %s, merged %s (%+.2f dB)\n", what, a.rms, m.rms,
              decibels(a.psnr).c_str(), decibels(m.psnr).c_str(), m.psnr - a.psnr);
}

// Merges the anchor and the registered frames, in that order, marked running around
// the call; reports the result and writes the merged frame and its good region.
void mergeAndWrite(ZazaHandle handle, const Burst& burst, int anchor, const std::vector<RegisteredFrame>& registered,
                   zaza_host::RunOutput& output) {
  const Nv21Frame& a = burst.frames[static_cast<size_t>(anchor)];
  const int W = a.y.cols;
  const int H = a.y.rows;
  // The process entry takes one stride for all input planes: every frame here is stored
  // back to back, the anchor as loaded and the registered frames as allocated.
  std::vector<uint8_t*> yPlanes{a.y.data}, vuPlanes{a.vu.data};
  std::vector<ZazaRect> rects{ZazaRect{0, 0, W, H}};
  MergeFacts facts;
  for (const RegisteredFrame& f : registered) {
    yPlanes.push_back(f.planes.y.data);
    vuPlanes.push_back(f.planes.vu.data);
    rects.push_back(f.rect);
    if (f.copiedUnwarped) ++facts.copiedUnwarped;
  }
  const uint32_t n = static_cast<uint32_t>(yPlanes.size());
  facts.frames = n;
  std::printf("merging %s\n", plural(n, "frame").c_str());

  // The library writes the good region (and on some roads the rest of the planes): a
  // camera host starts the output from the anchor, so that whatever the road, the part
  // outside the good region shows the anchor.
  Nv21Frame merged{a.y.clone(), a.vu.clone()};
  ZazaRect goodRoi{0, 0, 0, 0};
  float blendConfidence = 0;
  uint32_t blended = 0;
  const zaza::ZazaContext* ctx = zaza::contextFromHandle(handle);  // read for the report only
  facts.confidenceBefore = ctx->transform_confidence;
  zaza_host::resetProcessLog();
  const int64_t t0 = cv::getTickCount();
  ZazaSetFrameRunningState(handle, 1);
  const uint32_t status =
      MfnryPGmb6U2bt(handle, yPlanes.data(), vuPlanes.data(), n, static_cast<uint32_t>(a.y.step[0]),
                     static_cast<uint32_t>(a.vu.step[0]), static_cast<uint32_t>(W), static_cast<uint32_t>(H),
                     merged.y.data, merged.vu.data, static_cast<uint32_t>(merged.y.step[0]),
                     static_cast<uint32_t>(merged.vu.step[0]), rects.data(), 0, &goodRoi, &blendConfidence, &blended);
  ZazaSetFrameRunningState(handle, 0);
  const double entryMs = msSince(t0);
  expectOk("MfnryPGmb6U2bt", status);
  facts.confidenceAfter = ctx->transform_confidence;
  facts.log = zaza_host::processLog();
  const zaza_host::ProcessLog& log = facts.log;

  const bool whole = goodRoi.x == 0 && goodRoi.y == 0 && goodRoi.width == W && goodRoi.height == H;
  std::printf("merge: status %s, good region %s%s\n", zaza_host::statusName(status).c_str(), rectText(goodRoi).c_str(),
              whole ? " (the whole frame)" : "");
  if (n == 1) {
    std::printf("  blend confidence %.6f, frames blended %u (a single frame)\n", static_cast<double>(blendConfidence),
                blended);
  } else {
    std::printf("  blend confidence %.6f, frames blended %u of %u registered%s\n", static_cast<double>(blendConfidence),
                blended, n - 1, n > 10 ? " (the averaging takes at most ten frames, the anchor and nine more)" : "");
  }
  const cv::Rect roi(goodRoi.x, goodRoi.y, goodRoi.width, goodRoi.height);
  const cv::Rect chromaRoi(roi.x / 2, roi.y / 2, roi.width / 2, roi.height / 2);
  std::printf("  road: %s\n", roadName(facts).c_str());
  if (facts.confidenceAfter < facts.confidenceBefore) {
    std::string why;
    if (log.meanShiftFrames > 0) {
      why = "for " + plural(static_cast<size_t>(log.meanShiftFrames), "frame") +
            " whose mean brightness differs from the anchor's";
    }
    if (log.highVariance) why += std::string(why.empty() ? "" : " and ") + "for high variance between the frames";
    std::printf("  registration confidence lowered during the merge from %.6f to %.6f (%s)\n",
                static_cast<double>(facts.confidenceBefore), static_cast<double>(facts.confidenceAfter),
                why.empty() ? "no reason logged" : why.c_str());
  }
  if (log.netBlend && !log.anchorAlone && n > 1) {
    std::printf("  the library's noise level after the averaging (noisesigma) %.3f", log.netBlend->residualSigma);
    // The base weight is the balancing's; the low road averages with the anchor instead.
    if (log.netBlend->confidenceSteps >= kBalancingMinSteps) {
      std::printf(", base weight of the temporal result %d/32", log.netBlend->remappedSteps);
    }
    std::printf("\n");
  }
  const double anchorNoise = roi.area() > 0 ? zaza_host::highPassNoiseSigma(a.y(roi)) : 0.0;
  if (log.netBlend && !log.anchorAlone && n > 1 && anchorNoise > 0 && log.netBlend->residualSigma > 3 * anchorNoise) {
    // The library measures this level from every frame against the average: what the
    // masks left out, misaligned frames and moving parts, counts as noise there.
    std::printf(
        "  noisesigma is far above the anchor's own noise (%.3f): the frames' differences from the average, "
        "misalignment and motion included, count as noise and the spatial denoising smooths harder\n",
        anchorNoise);
  }
  if (log.processMs) {
    std::printf("  %.2f ms in the process entry (the library's own time: %.2f ms)\n", entryMs, *log.processMs);
  } else {
    std::printf("  %.2f ms in the process entry (the library reported no time)\n", entryMs);
  }

  // Level and noise before and after, inside the good region (chroma: its halves).
  if (roi.area() > 0) {
    std::printf("  mean luma level in the good region: anchor %.2f, merged %.2f\n", cv::mean(a.y(roi))[0],
                cv::mean(merged.y(roi))[0]);
    std::printf("  noise estimate (MAD of a fine high-pass) in the good region: anchor %.3f, merged %.3f\n",
                anchorNoise, zaza_host::highPassNoiseSigma(merged.y(roi)));
    if (!burst.cleanFirst.y.empty() && anchor == 0) {
      std::printf("  against the anchor rendered without noise, in the good region:\n");
      printError("luma", a.y(roi), merged.y(roi), burst.cleanFirst.y(roi));
      if (chromaRoi.area() > 0) {
        printError("chroma", a.vu(chromaRoi), merged.vu(chromaRoi), burst.cleanFirst.vu(chromaRoi));
      }
    } else if (!burst.cleanFirst.y.empty()) {
      std::printf("  no clean render of the anchor (frame %d): errors not measurable\n", anchor);
    }
  } else {
    std::printf("  empty good region: level and noise not measurable\n");
  }

  const cv::Mat bgr = zaza_test::nv21ToBgr(merged);
  const std::string name = zaza_host::mergedFileName();
  output.writeImage(name, bgr);
  std::printf("  wrote %s\n", name.c_str());
  if (roi.area() > 0) {
    const std::string cropName = zaza_host::goodRegionFileName();
    output.writeImage(cropName, bgr(roi));
    std::printf("  wrote %s (the good region alone)\n", cropName.c_str());
  } else {
    std::printf("  empty good region: %s not written\n", zaza_host::goodRegionFileName().c_str());
  }
}

int run(int argc, char** argv) {
  // Progress lines appear as they happen, also when stdout is a pipe or a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  HostOptions opt;
  switch (zaza_host::parseHostOptions(argc, argv, opt)) {
    case zaza_host::ParseResult::kHelpShown:
      return zaza_host::kExitOk;
    case zaza_host::ParseResult::kRefused:
      return zaza_host::kExitUsage;
    case zaza_host::ParseResult::kRun:
      break;
  }
  zaza_host::setLibraryLogVerbose(opt.verbose);

  // Everything that can be refused without work is checked first: the inputs exist and
  // the output folder takes files.
  checkInputsExist(opt.images);
  zaza_host::RunOutput output(opt.outDir);

  Burst burst = opt.images.empty() ? renderSynthetic(opt.burst) : loadImages(opt.images);
  Instance instance;
  expectOk("Mfnrjmf9K6K5NQ",
           Mfnrjmf9K6K5NQ(instance.get(), opt.enableGyro, opt.imageRegDesc, opt.imageRegMode, opt.deghostingStrength,
                          opt.localMotionSmoothingStrength, opt.dtfYStrength, opt.dtfChromaStrength));
  if (opt.enableGyro) {
    std::printf("--gyro 1: the configuration entry only logs enablegyro; the run is the same as with 0\n");
  }
  std::vector<int> order(burst.frames.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  if (opt.sharpness) order = selectBySharpness(instance.get(), burst);

  const int anchor = order[0];
  const std::string anchorName = zaza_host::frameFileName(anchor, true);
  output.writeImage(anchorName, zaza_test::nv21ToBgr(burst.frames[static_cast<size_t>(anchor)]));
  std::printf("%s: the anchor, wrote %s\n", frameLabel(burst, anchor).c_str(), anchorName.c_str());
  if (order.size() == 1) std::printf("one frame: nothing to register\n");

  double sumResidual = 0;
  size_t measurable = 0, measured = 0, unwarped = 0;
  std::vector<RegisteredFrame> registered;
  for (size_t k = 1; k < order.size(); ++k) {
    registered.push_back(registerAndWrite(instance.get(), burst, anchor, order[k], output));
    const RegisteredFrame& r = registered.back();
    if (r.measured) ++measured;
    if (r.residual) {
      sumResidual += *r.residual;
      ++measurable;
    }
    if (r.copiedUnwarped) ++unwarped;
  }
  if (measurable > 0) {
    std::printf("mean residual misalignment: %.3f px over %s", sumResidual / static_cast<double>(measurable),
                plural(measurable, "frame").c_str());
    if (measurable < measured) std::printf(" (%zu not measurable)", measured - measurable);
    std::printf("\n");
  }
  if (unwarped > 0) {
    // Frames registration left as they were are off by their whole motion; the merge
    // keeps them out only where its motion masks, made from luma, see them differ.
    std::printf(
        "%zu of %s copied unwarped: the merge leaves them out only where its luma motion masks see them "
        "differ from the anchor\n",
        unwarped, plural(registered.size(), "registered frame").c_str());
  }
  mergeAndWrite(instance.get(), burst, anchor, registered, output);

  instance.destroy();
  const size_t replaced = output.commit();
  std::string dir = output.dir().string();
  if (dir.back() != '/') dir += '/';
  std::printf("%s written to %s", plural(output.names().size(), "file").c_str(), dir.c_str());
  if (replaced > 0) std::printf(" (replacing the previous run's %s)", plural(replaced, "frame file").c_str());
  std::printf("\n");
  return zaza_host::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  // Every failure ends here as one line on stderr and exit status 1; the output folder
  // keeps what it held before the run.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "zaza_host: out of memory\n");
  } catch (const cv::Exception& e) {
    if (e.code == cv::Error::StsNoMem) {
      std::fprintf(stderr, "zaza_host: out of memory (%s)\n", e.err.c_str());
    } else {
      std::fprintf(stderr, "zaza_host: OpenCV failed in %s: %s\n", e.func.c_str(), e.err.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zaza_host: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "zaza_host: unexpected failure\n");
  }
  std::fflush(stdout);
  return zaza_host::kExitFailure;
}
