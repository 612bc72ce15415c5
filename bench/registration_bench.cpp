// One registration of a 4000 x 3000 or 1920 x 1080 frame for each pair of imageRegMode
// and imageRegDesc, with the stage split taken from the library's own timing lines, and
// the same job done the way a user of OpenCV alone would on the same 4 threads:
// corners tracked at a quarter of the size with pyramidal LK, a RANSAC homography and
// cv::warpPerspective of luma and chroma. Iterations cycle through the three frames of
// a burst; each benchmark reports the mean alignment error against the true motion
// over them, and the OpenCV one the ratios of the library's times to its own.
//
// Each mode's label carries a hash of what registration gives for every frame of the
// burst (the registered planes, the valid rectangle and the transform confidence), so
// that a change meant to keep every output byte can be checked by its hash, and one of
// its decisions alone (the homography handed to the warp, the valid rectangle and the
// confidence), which a change of the warp's pixels must leave as they are.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>
#include <string>
#include <vector>

#include "registration/zaza_register.h"
#include "support/log_capture.h"
#include "support/synthetic_burst.h"

namespace {

const cv::Size kSizes[] = {{4000, 3000}, {1920, 1080}};

const zaza_test::SyntheticBurst& burst(int sizeIndex) {
  static std::map<int, zaza_test::SyntheticBurst> bursts;
  auto it = bursts.find(sizeIndex);
  if (it == bursts.end()) {
    zaza_test::BurstSettings settings;
    settings.size = kSizes[sizeIndex];
    settings.frames = 4;
    settings.maxShift = 30.0 * settings.size.width / 4000;
    settings.seed = 11;
    it = bursts.emplace(sizeIndex, zaza_test::renderBurst(settings)).first;
  }
  return it->second;
}

std::string sizeName(int sizeIndex) {
  return std::to_string(kSizes[sizeIndex].width) + "x" + std::to_string(kSizes[sizeIndex].height);
}

// Mean seconds per registration of each mode pair and size, for the ratios.
std::map<std::string, double>& zazaSeconds() {
  static std::map<std::string, double> m;
  return m;
}

// Mean of the errors of frames 1 ... n - 1 (those registered at least once).
double meanError(const std::vector<double>& errors) {
  double sum = 0;
  for (size_t k = 1; k < errors.size(); ++k) sum += errors[k];
  return sum / static_cast<double>(errors.size() - 1);
}

double loggedMs(const zaza_test::LogCapture& log, const std::string& label) {
  const auto lines = log.find("ZazaRegister: " + label + " ");
  if (lines.empty()) return 0.0;
  const std::string& m = lines.back().message;
  return std::atof(m.c_str() + m.find(label) + label.size() + 1);
}

std::string modeName(bool desc, bool mode) { return std::string(mode ? "MSAC-LO" : "RANSAC") + (desc ? "+ORB" : ""); }

// 64-bit FNV-1a.
struct Hash {
  uint64_t value = 1469598103934665603ull;
  void add(const void* data, size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) value = (value ^ p[i]) * 1099511628211ull;
  }
  void add(const cv::Mat& m) {
    for (int r = 0; r < m.rows; ++r) add(m.ptr(r), m.cols * m.elemSize());
  }
};

struct Registration {
  double coarseMs = 0, localMs = 0, warpMs = 0, totalMs = 0;
  cv::Mat applied;  // the homography the warp was given
  cv::Rect roi;
  float confidence = 1.0f;
};

// Registers frame k of the burst to its anchor on a fresh instance.
Registration registerOnce(const zaza::ZazaRegisterStates& states, const zaza_test::SyntheticBurst& b, size_t k,
                          cv::Mat& outY, cv::Mat& outVU) {
  Registration result;
  std::atomic<uint8_t> abort{0};
  uint32_t divisor = 7;
  std::mutex mutex;
  const zaza::InstanceView instance{&abort, &result.confidence, &divisor, &mutex};
  zaza::RegisterScratch scratch;
  zaza::RegisterStages stages = zaza::libraryStages(states, scratch);
  auto warpStage = stages.warp;
  stages.warp = [&](const cv::Mat& y, const cv::Mat& vu, const cv::Mat& h, cv::Mat& oy, cv::Mat& ovu) {
    result.applied = h.clone();
    warpStage(y, vu, h, oy, ovu);
  };
  zaza_test::LogCapture log;
  zaza::registerFrame(instance, stages, b.frames[0].y, b.frames[k].y, b.frames[k].vu, outY, outVU, result.roi);
  result.coarseMs = loggedMs(log, "computeHomography");
  result.localMs = loggedMs(log, "localizeHomography");
  result.warpMs = loggedMs(log, "lynWarpPerspectiveNV21");
  result.totalMs = loggedMs(log, "Total");
  return result;
}

struct OutputHashes {
  uint64_t outputs;    // the registered planes, the valid rectangle and the confidence
  uint64_t decisions;  // the homography given to the warp (none when not warped), the rectangle, the confidence
};

// The hashes of every frame's registration, each on a fresh instance.
OutputHashes outputHashes(const zaza::ZazaRegisterStates& states, const zaza_test::SyntheticBurst& b) {
  Hash outputs, decisions;
  for (size_t k = 1; k < b.frames.size(); ++k) {
    cv::Mat outY(b.frames[k].y.size(), CV_8UC1, cv::Scalar(0)), outVU(b.frames[k].vu.size(), CV_8UC2, cv::Scalar(0));
    const Registration r = registerOnce(states, b, k, outY, outVU);
    const int rect[4] = {r.roi.x, r.roi.y, r.roi.width, r.roi.height};
    outputs.add(outY);
    outputs.add(outVU);
    outputs.add(rect, sizeof rect);
    outputs.add(&r.confidence, sizeof r.confidence);
    if (!r.applied.empty()) decisions.add(r.applied);
    decisions.add(rect, sizeof rect);
    decisions.add(&r.confidence, sizeof r.confidence);
  }
  return {outputs.value, decisions.value};
}

void BM_ZazaRegister(benchmark::State& state) {
  const int sizeIndex = static_cast<int>(state.range(0));
  const bool desc = state.range(1) != 0;
  const bool mode = state.range(2) != 0;
  const auto& b = burst(sizeIndex);
  zaza::ZazaRegisterStates states;
  states.imageRegDesc = desc;
  states.imageRegMode = mode;
  const OutputHashes hashes = outputHashes(states, b);
  cv::Mat outY(b.frames[1].y.size(), CV_8UC1), outVU(b.frames[1].vu.size(), CV_8UC2);
  double coarse = 0, local = 0, warp = 0, total = 0;
  std::vector<double> errors(b.frames.size(), 0.0);
  size_t next = 0;
  for (auto _ : state) {
    const size_t k = 1 + next++ % (b.frames.size() - 1);
    const Registration r = registerOnce(states, b, k, outY, outVU);
    coarse += r.coarseMs;
    local += r.localMs;
    warp += r.warpMs;
    total += r.totalMs;
    errors[k] = r.applied.empty() ? -1.0 : zaza_test::meanGridDistance(r.applied, b.truth[k], b.frames[k].y.size());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["coarse_ms"] = coarse / n;
  state.counters["localize_ms"] = local / n;
  state.counters["warp_ms"] = warp / n;
  state.counters["error_px"] = meanError(errors);
  zazaSeconds()[sizeName(sizeIndex) + " " + modeName(desc, mode)] = total / n / 1000.0;
  char label[128];
  std::snprintf(label, sizeof label, "%s %s hash=%016" PRIx64 " decisions=%016" PRIx64, sizeName(sizeIndex).c_str(),
                modeName(desc, mode).c_str(), hashes.outputs, hashes.decisions);
  state.SetLabel(label);
}
BENCHMARK(BM_ZazaRegister)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->ArgNames({"size", "desc", "mode"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The OpenCV-only recipe on the same frames and threads.
void BM_OpenCvRecipe(benchmark::State& state) {
  const int sizeIndex = static_cast<int>(state.range(0));
  const auto& b = burst(sizeIndex);
  const int threads = cv::getNumThreads();
  cv::setNumThreads(4);
  const cv::Mat& anchorY = b.frames[0].y;
  cv::Mat outY, outVU;
  double seconds = 0;
  std::vector<double> errors(b.frames.size(), 0.0);
  size_t next = 0;
  for (auto _ : state) {
    const size_t k = 1 + next++ % (b.frames.size() - 1);
    const cv::Mat& frameY = b.frames[k].y;
    const cv::Mat& frameVU = b.frames[k].vu;
    const int64_t t0 = cv::getTickCount();
    cv::Mat a4, f4;
    cv::resize(anchorY, a4, cv::Size(), 0.25, 0.25, cv::INTER_AREA);
    cv::resize(frameY, f4, cv::Size(), 0.25, 0.25, cv::INTER_AREA);
    std::vector<cv::Point2f> pa, pf;
    cv::goodFeaturesToTrack(a4, pa, 2000, 0.01, 8);
    std::vector<uchar> status;
    std::vector<float> err;
    cv::calcOpticalFlowPyrLK(a4, f4, pa, pf, status, err, cv::Size(21, 21), 3);
    std::vector<cv::Point2f> src, dst;
    for (size_t i = 0; i < pa.size(); ++i) {
      if (!status[i]) continue;
      src.push_back(pa[i] * 4.0f);
      dst.push_back(pf[i] * 4.0f);
    }
    cv::Mat H = src.size() >= 4 ? cv::findHomography(src, dst, cv::RANSAC, 3.0) : cv::Mat();
    if (H.empty()) H = cv::Mat::eye(3, 3, CV_64F);
    cv::warpPerspective(frameY, outY, H, frameY.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP);
    const cv::Mat S = (cv::Mat_<double>(3, 3) << 0.5, 0, 0, 0, 0.5, 0, 0, 0, 1);
    const cv::Mat Hc = S * H * S.inv();
    cv::warpPerspective(frameVU, outVU, Hc, frameVU.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP,
                        cv::BORDER_CONSTANT, cv::Scalar(128, 128));
    seconds += static_cast<double>(cv::getTickCount() - t0) / cv::getTickFrequency();
    errors[k] = zaza_test::meanGridDistance(H, b.truth[k], frameY.size());
  }
  cv::setNumThreads(threads);
  const double perRun = seconds / static_cast<double>(state.iterations());
  state.counters["error_px"] = meanError(errors);
  const std::string prefix = sizeName(sizeIndex) + " ";
  for (const auto& [name, s] : zazaSeconds()) {
    if (name.compare(0, prefix.size(), prefix) == 0) state.counters["ratio " + name.substr(prefix.size())] = s / perRun;
  }
  state.SetLabel(sizeName(sizeIndex));
}
BENCHMARK(BM_OpenCvRecipe)->ArgName("size")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
