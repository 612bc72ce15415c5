// One whole burst of six 4000 x 3000 frames through the exported entries (five frames
// registered, then the burst processed), against the same job done with OpenCV alone
// on 4 threads: the registration bench's recipe (corners at a quarter of the size,
// pyramidal LK, a RANSAC homography, warpPerspective of Y and VU), the mean of the
// six frames as 16-bit sums, and ximgproc's domain-transform filter (DTF_RF, three
// iterations) on luma guided by itself and on VU guided by the half-size luma, with
// sigmas picked once from a small grid for the recipe's best PSNR.
//
// Both run on synthetic noisy handheld bursts at luma noise 4 and 8 and report their
// luma PSNR against the anchor rendered without noise, inside the library's good
// region. The library's run also reports the mean luma level of anchor and merge there
// against the clean anchor's, the road its denoising took, its stage times from its own
// log lines (register totals and their three parts, the process timing block with the
// mask stage's quarter resize and noise level, the filter's three lines per call,
// summed), the peak resident memory of its iterations, a hash of everything the host
// receives, so that a change of output bytes shows, and one of the registration's
// decisions alone (each frame's valid rectangle and whether it was rejected for
// blending), and the time of the first frame's motion mask beside the mean of the
// later ones; the recipe's run reports the library's time over its own.
//
// BM_BurstAgainstRecipe runs the two alternately on the same burst, one of each per
// iteration (the first of the pair alternating), so that both see the same load, and
// reports the medians of the runs and their ratio (library over recipe), like for like:
// each run is the whole job from the frames in memory to the merged planes, the
// recipe's sigmas picked beforehand. A repetition of it (--benchmark_repetitions)
// adds further alternated pairs; the run times of every repetition so far enter the
// medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>
#include <opencv2/ximgproc/edge_filter.hpp>
#include <string>
#include <vector>

#include "orvix_zaza_t4.h"
#include "support/log_capture.h"
#include "support/synthetic_burst.h"

namespace {

const double kNoise[] = {4.0, 8.0};
const cv::Size kSize(4000, 3000);
constexpr int kFrames = 6;

const zaza_test::SyntheticBurst& burst(int noiseIndex) {
  static std::map<int, zaza_test::SyntheticBurst> bursts;
  auto it = bursts.find(noiseIndex);
  if (it == bursts.end()) {
    zaza_test::BurstSettings s;
    s.size = kSize;
    s.frames = kFrames;
    s.maxShift = 30.0;
    s.noiseSigma = kNoise[noiseIndex];
    s.seed = 11;
    it = bursts.emplace(noiseIndex, zaza_test::renderBurst(s)).first;
  }
  return it->second;
}

std::string noiseName(int noiseIndex) { return "noise " + std::to_string(static_cast<int>(kNoise[noiseIndex])); }

double psnr(const cv::Mat& a, const cv::Mat& b) {
  const double mse = cv::norm(a, b, cv::NORM_L2SQR) / (static_cast<double>(a.total()) * a.channels());
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The sum, over every captured line holding `label`, of the number that follows it.
double loggedSum(const zaza_test::LogCapture& log, const std::string& label) {
  double sum = 0;
  for (const zaza_test::LogLine& l : log.find(label))
    sum += std::atof(l.message.c_str() + l.message.find(label) + label.size());
  return sum;
}

// Peak resident memory since the last reset, in MiB (Linux: VmHWM, reset through
// clear_refs; 0 where neither exists).
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
double peakMemoryMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, 6, "VmHWM:") == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0.0;
}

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

struct LibraryRun {
  std::vector<zaza_test::Nv21Frame> registered;
  std::vector<ZazaRect> rects;
  zaza_test::Nv21Frame merged;
  ZazaRect goodRoi{0, 0, 0, 0};
  float blendConfidence = 0;
  uint32_t nFramesBlended = 0;
  uint32_t worstStatus = 0;
};

// The burst as a host runs it, on a fresh instance: configure, register frames 1 ... 5
// with the frame marked running, process. The planes are allocated once by the caller.
void runLibrary(const zaza_test::SyntheticBurst& b, LibraryRun& run) {
  const zaza_test::Nv21Frame& a = b.frames[0];
  const uint32_t W = static_cast<uint32_t>(a.y.cols), H = static_cast<uint32_t>(a.y.rows);
  const uint32_t sY = static_cast<uint32_t>(a.y.step[0]), sVU = static_cast<uint32_t>(a.vu.step[0]);
  const ZazaHandle h = Mfnry303();
  run.worstStatus = Mfnrjmf9K6K5NQ(h, false, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f);
  run.rects.assign(1, ZazaRect{0, 0, static_cast<int32_t>(W), static_cast<int32_t>(H)});
  std::vector<uint8_t*> ys{a.y.data}, vus{a.vu.data};
  for (size_t k = 1; k < b.frames.size(); ++k) {
    const zaza_test::Nv21Frame& f = b.frames[k];
    zaza_test::Nv21Frame& d = run.registered[k - 1];
    ZazaRect rect{0, 0, 0, 0};
    ZazaSetFrameRunningState(h, 1);
    const uint32_t st = MfnriKtXNRGAUM(h, a.y.data, 0, sY, 0, f.y.data, f.vu.data, sY, sVU, W, H, d.y.data, d.vu.data,
                                       sY, sVU, 0, &rect);
    ZazaSetFrameRunningState(h, 0);
    run.worstStatus = std::max(run.worstStatus, st);
    run.rects.push_back(rect);
    ys.push_back(d.y.data);
    vus.push_back(d.vu.data);
  }
  ZazaSetFrameRunningState(h, 1);
  const uint32_t st = MfnryPGmb6U2bt(h, ys.data(), vus.data(), static_cast<uint32_t>(ys.size()), sY, sVU, W, H,
                                     run.merged.y.data, run.merged.vu.data, sY, sVU, run.rects.data(), 0, &run.goodRoi,
                                     &run.blendConfidence, &run.nFramesBlended);
  ZazaSetFrameRunningState(h, 0);
  run.worstStatus = std::max(run.worstStatus, st);
  Mfnry404(h);
}

zaza_test::Nv21Frame planesLike(const zaza_test::Nv21Frame& f) {
  return zaza_test::Nv21Frame{cv::Mat(f.y.size(), CV_8UC1, cv::Scalar(0)),
                              cv::Mat(f.vu.size(), CV_8UC2, cv::Scalar(128, 128))};
}

cv::Rect toRect(const ZazaRect& r) { return cv::Rect(r.x, r.y, r.width, r.height); }

// The hash of everything the host receives from one run.
uint64_t hostHash(const LibraryRun& run) {
  Hash hash;
  for (const zaza_test::Nv21Frame& f : run.registered) {
    hash.add(f.y);
    hash.add(f.vu);
  }
  hash.add(run.rects.data(), run.rects.size() * sizeof(ZazaRect));
  hash.add(run.merged.y);
  hash.add(run.merged.vu);
  hash.add(&run.goodRoi, sizeof run.goodRoi);
  hash.add(&run.blendConfidence, sizeof run.blendConfidence);
  hash.add(&run.nFramesBlended, sizeof run.nFramesBlended);
  return hash.value;
}

// A run's planes, allocated once.
void allocatePlanes(const zaza_test::SyntheticBurst& b, LibraryRun& run) {
  for (size_t k = 1; k < b.frames.size(); ++k) run.registered.push_back(planesLike(b.frames[k]));
  run.merged = planesLike(b.frames[0]);
}

// What the recipe's benchmark compares against.
struct LibraryResult {
  double seconds = 0;
  double psnrY = 0;
  cv::Rect goodRoi;
};
std::map<int, LibraryResult>& libraryResults() {
  static std::map<int, LibraryResult> m;
  return m;
}

// The per-frame mask lines of one process call: "Total" (the whole mask), "integral"
// and the classification loop, for the first registered frame and summed over the
// later ones (the stage's own "Total" line has no tabs before the name).
struct MaskTimes {
  double first[3] = {0, 0, 0};
  double later[3] = {0, 0, 0};
  int laterCount = 0;
};
MaskTimes maskTimesOf(const zaza_test::LogCapture& log) {
  const char* const labels[] = {"\t\tlynComputeMotionMask: Total: ", "lynComputeMotionMask: integral: ",
                                "lynComputeMotionMask: Total: fLoopStop "};
  MaskTimes t;
  int frame = -1;
  for (const zaza_test::LogLine& l : log.lines()) {
    for (int k = 0; k < 3; ++k) {
      const size_t at = l.message.find(labels[k]);
      if (at == std::string::npos || (k == 0 && l.message.find("fLoopStop") != std::string::npos)) continue;
      const double v = std::atof(l.message.c_str() + at + std::strlen(labels[k]));
      if (k == 1) ++frame;  // "integral" comes first in each frame's block
      if (frame == 0) {
        t.first[k] += v;
      } else if (frame > 0) {
        t.later[k] += v;
        if (k == 1) ++t.laterCount;
      }
    }
  }
  return t;
}

std::string roadOf(const zaza_test::LogCapture& log) {
  const std::vector<zaza_test::LogLine> net = log.find("Net blend confidence");
  if (net.empty()) return "skip";
  const std::string& m = net.back().message;
  const int steps = std::atoi(m.c_str() + m.find("origintresultBlendConfidence") + 29);
  return steps <= 3 ? "low" : steps >= 28 ? "high" : "middle";
}

void BM_ZazaBurst(benchmark::State& state) {
  const int noiseIndex = static_cast<int>(state.range(0));
  const zaza_test::SyntheticBurst& b = burst(noiseIndex);
  LibraryRun run;
  allocatePlanes(b, run);

  resetPeakMemory();
  std::map<std::string, double> ms;
  const char* const labels[] = {"ZazaRegister: Total ",
                                "ZazaRegister: computeHomography ",
                                "ZazaRegister: localizeHomography ",
                                "ZazaRegister: lynWarpPerspectiveNV21 ",
                                "MfnryPGmb6U2bt: ZAZA Process: ",
                                "ZazaProcess: Compute Good ROI: ",
                                "ZazaProcess: computeVectorOfMotionMasks: ",
                                "computeVectorOfMotionMasks: lynResize - downsize by 4: ",
                                "computeVectorOfMotionMasks: getNoiseVarianceFromImageSet: ",
                                "ZazaProcess: lynWeightedAverageUsingMask: ",
                                "ZazaProcess: estimateNoiseSigma: ",
                                "ZazaProcess: lynComputeMotionAveragingWeight: ",
                                "ZazaProcess: DTF spatial denoising: ",
                                "DTF Y: ",
                                "DTF VU: ",
                                "DTF Y+VU: "};
  const char* const names[] = {"register_ms", "r1_estimate_ms", "r2_refine_ms", "r3_warp_ms",
                               "process_ms",  "p1_good_roi_ms", "p2_masks_ms",  "p2_resize_ms",
                               "p2_noise_ms", "p4_average_ms",  "p5_noise_ms",  "p6_weights_ms",
                               "p7_dtf_ms",   "dtf_y_ms",       "dtf_vu_ms",    "dtf_total_ms"};
  std::string road;
  size_t rejected = 0;
  double filterCalls = 0;
  double seconds = 0;
  for (auto _ : state) {
    zaza_test::LogCapture log;
    const int64_t t0 = cv::getTickCount();
    runLibrary(b, run);
    seconds += static_cast<double>(cv::getTickCount() - t0) / cv::getTickFrequency();
    for (size_t i = 0; i < std::size(labels); ++i) ms[names[i]] += loggedSum(log, labels[i]);
    filterCalls += static_cast<double>(log.find("DTF Y+VU: ").size());
    const MaskTimes masks = maskTimesOf(log);
    const char* const maskNames[] = {"mask_", "mask_integral_", "mask_loop_"};
    for (int k = 0; k < 3; ++k) {
      ms[std::string(maskNames[k]) + "first_ms"] += masks.first[k];
      ms[std::string(maskNames[k]) + "later_ms"] += masks.laterCount > 0 ? masks.later[k] / masks.laterCount : 0.0;
    }
    road = roadOf(log);
    rejected = log.find("Rejecting this frame for blending").size();
  }
  const double iterations = static_cast<double>(state.iterations());
  for (const auto& [name, sum] : ms) state.counters[name] = sum / iterations;
  state.counters["filter_calls"] = filterCalls / iterations;
  state.counters["peak_rss_mib"] = peakMemoryMiB();

  const cv::Rect roi = toRect(run.goodRoi);
  const cv::Rect croi(roi.x / 2, roi.y / 2, roi.width / 2, roi.height / 2);
  const double psnrY = psnr(run.merged.y(roi), b.cleanAnchor.y(roi));
  state.counters["psnr_y_anchor"] = psnr(b.frames[0].y(roi), b.cleanAnchor.y(roi));
  state.counters["psnr_y"] = psnrY;
  state.counters["psnr_vu"] = psnr(run.merged.vu(croi), b.cleanAnchor.vu(croi));
  // Mean luma level against the clean anchor's in the good region: a merge of a static
  // burst keeps the brightness of its frames.
  const double cleanLevel = cv::mean(b.cleanAnchor.y(roi))[0];
  state.counters["level_y_anchor"] = cv::mean(b.frames[0].y(roi))[0] - cleanLevel;
  state.counters["level_y"] = cv::mean(run.merged.y(roi))[0] - cleanLevel;
  state.counters["frames_blended"] = run.nFramesBlended;
  state.counters["worst_status"] = run.worstStatus;
  libraryResults()[noiseIndex] = LibraryResult{seconds / iterations, psnrY, roi};

  Hash decisions;
  decisions.add(run.rects.data(), run.rects.size() * sizeof(ZazaRect));
  decisions.add(&rejected, sizeof rejected);
  char label[160];
  std::snprintf(label, sizeof label, "%s road=%s hash=%016" PRIx64 " registration=%016" PRIx64,
                noiseName(noiseIndex).c_str(), road.c_str(), hostHash(run), decisions.value);
  state.SetLabel(label);
}
BENCHMARK(BM_ZazaBurst)->ArgName("noise")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The recipe's registration of one frame into outY / outVU.
void recipeRegister(const cv::Mat& anchorY, const zaza_test::Nv21Frame& f, cv::Mat& outY, cv::Mat& outVU) {
  cv::Mat a4, f4;
  cv::resize(anchorY, a4, cv::Size(), 0.25, 0.25, cv::INTER_AREA);
  cv::resize(f.y, f4, cv::Size(), 0.25, 0.25, cv::INTER_AREA);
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
  cv::warpPerspective(f.y, outY, H, f.y.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP);
  const cv::Mat S = (cv::Mat_<double>(3, 3) << 0.5, 0, 0, 0, 0.5, 0, 0, 0, 1);
  cv::warpPerspective(f.vu, outVU, S * H * S.inv(), f.vu.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP,
                      cv::BORDER_CONSTANT, cv::Scalar(128, 128));
}

// The mean of the anchor and the registered frames, as 16-bit sums.
void recipeMean(const zaza_test::Nv21Frame& anchor, const std::vector<zaza_test::Nv21Frame>& registered,
                zaza_test::Nv21Frame& mean) {
  cv::Mat sumY, sumVU;
  anchor.y.convertTo(sumY, CV_16U);
  anchor.vu.convertTo(sumVU, CV_16U);
  for (const zaza_test::Nv21Frame& f : registered) {
    cv::add(sumY, f.y, sumY, cv::noArray(), CV_16U);
    cv::add(sumVU, f.vu, sumVU, cv::noArray(), CV_16U);
  }
  const double scale = 1.0 / static_cast<double>(registered.size() + 1);
  sumY.convertTo(mean.y, CV_8U, scale);
  sumVU.convertTo(mean.vu, CV_8U, scale);
}

struct Sigmas {
  double spatialY = 0, colorY = 0, spatialVU = 0, colorVU = 0;
};

void recipeFilter(const zaza_test::Nv21Frame& mean, const Sigmas& s, zaza_test::Nv21Frame& out) {
  cv::ximgproc::dtFilter(mean.y, mean.y, out.y, s.spatialY, s.colorY, cv::ximgproc::DTF_RF, 3);
  cv::Mat halfY;
  cv::resize(mean.y, halfY, mean.vu.size(), 0, 0, cv::INTER_AREA);
  cv::ximgproc::dtFilter(halfY, mean.vu, out.vu, s.spatialVU, s.colorVU, cv::ximgproc::DTF_RF, 3);
}

// The recipe's sigmas for one burst: the grid point of best PSNR, luma and chroma
// apart (the chroma guide is the unfiltered half-size luma, so the two choices do not
// interact), judged on a 1600 x 1200 crop at the centre of the good region.
Sigmas pickSigmas(const zaza_test::SyntheticBurst& b, const zaza_test::Nv21Frame& wholeMean, const cv::Rect& goodRoi) {
  const cv::Size crop(std::min(1600, goodRoi.width) & ~1, std::min(1200, goodRoi.height) & ~1);
  const cv::Rect at((goodRoi.x + (goodRoi.width - crop.width) / 2) & ~1,
                    (goodRoi.y + (goodRoi.height - crop.height) / 2) & ~1, crop.width, crop.height);
  const cv::Rect atVU(at.x / 2, at.y / 2, at.width / 2, at.height / 2);
  const zaza_test::Nv21Frame mean{wholeMean.y(at), wholeMean.vu(atVU)};
  const zaza_test::Nv21Frame clean{b.cleanAnchor.y(at), b.cleanAnchor.vu(atVU)};
  const cv::Rect roi(cv::Point(0, 0), crop);
  const cv::Rect croi(0, 0, crop.width / 2, crop.height / 2);
  const double spatial[] = {1, 2, 4, 8, 16};
  const double color[] = {1, 2, 4, 8, 16};
  Sigmas best;
  double bestY = -1, bestVU = -1;
  zaza_test::Nv21Frame out{cv::Mat(), cv::Mat()};
  for (double sp : spatial) {
    for (double co : color) {
      const Sigmas s{sp, co, sp / 2, co};
      recipeFilter(mean, s, out);
      const double py = psnr(out.y(roi), clean.y);
      const double pvu = psnr(out.vu(croi), clean.vu);
      if (py > bestY) {
        bestY = py;
        best.spatialY = sp;
        best.colorY = co;
      }
      if (pvu > bestVU) {
        bestVU = pvu;
        best.spatialVU = sp / 2;
        best.colorVU = co;
      }
    }
  }
  return best;
}

// The recipe's whole job: register frames 1 ... 5, the mean, the filter.
void recipeRun(const zaza_test::SyntheticBurst& b, const Sigmas& sigmas, std::vector<zaza_test::Nv21Frame>& registered,
               zaza_test::Nv21Frame& mean, zaza_test::Nv21Frame& out) {
  for (size_t k = 1; k < b.frames.size(); ++k) {
    recipeRegister(b.frames[0].y, b.frames[k], registered[k - 1].y, registered[k - 1].vu);
  }
  recipeMean(b.frames[0], registered, mean);
  recipeFilter(mean, sigmas, out);
}

void BM_OpenCvBurst(benchmark::State& state) {
  const int noiseIndex = static_cast<int>(state.range(0));
  const zaza_test::SyntheticBurst& b = burst(noiseIndex);
  const int threads = cv::getNumThreads();
  cv::setNumThreads(4);
  std::vector<zaza_test::Nv21Frame> registered(b.frames.size() - 1);
  zaza_test::Nv21Frame mean = planesLike(b.frames[0]), out = planesLike(b.frames[0]);
  const auto lib = libraryResults().find(noiseIndex);
  // Compared inside the library's good region, or the frame less a margin for the
  // largest shift when the library's run is not part of this session.
  const cv::Rect roi =
      lib != libraryResults().end() ? lib->second.goodRoi : cv::Rect(64, 64, kSize.width - 128, kSize.height - 128);

  // The sigmas, once, on the recipe's own mean.
  for (size_t k = 1; k < b.frames.size(); ++k)
    recipeRegister(b.frames[0].y, b.frames[k], registered[k - 1].y, registered[k - 1].vu);
  recipeMean(b.frames[0], registered, mean);
  const Sigmas sigmas = pickSigmas(b, mean, roi);

  double seconds = 0;
  for (auto _ : state) {
    const int64_t t0 = cv::getTickCount();
    recipeRun(b, sigmas, registered, mean, out);
    seconds += static_cast<double>(cv::getTickCount() - t0) / cv::getTickFrequency();
  }
  cv::setNumThreads(threads);
  const double perRun = seconds / static_cast<double>(state.iterations());
  const cv::Rect croi(roi.x / 2, roi.y / 2, roi.width / 2, roi.height / 2);
  const double psnrY = psnr(out.y(roi), b.cleanAnchor.y(roi));
  state.counters["psnr_y"] = psnrY;
  state.counters["psnr_vu"] = psnr(out.vu(croi), b.cleanAnchor.vu(croi));
  state.counters["sigma_s_y"] = sigmas.spatialY;
  state.counters["sigma_r_y"] = sigmas.colorY;
  state.counters["sigma_s_vu"] = sigmas.spatialVU;
  state.counters["sigma_r_vu"] = sigmas.colorVU;
  if (lib != libraryResults().end()) {
    state.counters["ratio"] = lib->second.seconds / perRun;
    state.counters["psnr_y_gain"] = lib->second.psnrY - psnrY;
  }
  state.SetLabel(noiseName(noiseIndex));
}
BENCHMARK(BM_OpenCvBurst)->ArgName("noise")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

double secondsSince(int64_t t0) { return static_cast<double>(cv::getTickCount() - t0) / cv::getTickFrequency(); }

void BM_BurstAgainstRecipe(benchmark::State& state) {
  const int noiseIndex = static_cast<int>(state.range(0));
  const zaza_test::SyntheticBurst& b = burst(noiseIndex);
  const int threads = cv::getNumThreads();
  LibraryRun run;
  allocatePlanes(b, run);
  std::vector<zaza_test::Nv21Frame> registered(b.frames.size() - 1);
  zaza_test::Nv21Frame mean = planesLike(b.frames[0]), out = planesLike(b.frames[0]);

  // Untimed: one run of each, and the recipe's sigmas judged inside the library's good
  // region.
  {
    zaza_test::LogCapture quiet;
    runLibrary(b, run);
  }
  cv::setNumThreads(4);
  for (size_t k = 1; k < b.frames.size(); ++k)
    recipeRegister(b.frames[0].y, b.frames[k], registered[k - 1].y, registered[k - 1].vu);
  recipeMean(b.frames[0], registered, mean);
  const Sigmas sigmas = pickSigmas(b, mean, toRect(run.goodRoi));
  cv::setNumThreads(threads);

  // Per noise level, every repetition's runs.
  static std::map<int, std::pair<std::vector<double>, std::vector<double>>> runs;
  std::vector<double>& library = runs[noiseIndex].first;
  std::vector<double>& recipe = runs[noiseIndex].second;
  bool libraryFirst = library.size() % 2 == 0;
  for (auto _ : state) {
    double libSeconds = 0, recipeSeconds = 0;
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == libraryFirst) {
        zaza_test::LogCapture quiet;  // the library logs as a host would see it
        const int64_t t0 = cv::getTickCount();
        runLibrary(b, run);
        libSeconds = secondsSince(t0);
      } else {
        // The recipe on 4 threads, the library with OpenCV as the host left it, as in
        // the two benchmarks above.
        cv::setNumThreads(4);
        const int64_t t0 = cv::getTickCount();
        recipeRun(b, sigmas, registered, mean, out);
        recipeSeconds = secondsSince(t0);
        cv::setNumThreads(threads);
      }
    }
    libraryFirst = !libraryFirst;
    library.push_back(libSeconds);
    recipe.push_back(recipeSeconds);
    state.SetIterationTime(libSeconds);
  }
  state.counters["library_ms"] = median(library) * 1e3;
  state.counters["recipe_ms"] = median(recipe) * 1e3;
  state.counters["ratio"] = median(library) / median(recipe);
  state.counters["runs"] = static_cast<double>(library.size());
  char label[96];
  std::snprintf(label, sizeof label, "%s hash=%016" PRIx64, noiseName(noiseIndex).c_str(), hostHash(run));
  state.SetLabel(label);
}
// Seven alternated pairs per repetition: the medians of at least five of each.
BENCHMARK(BM_BurstAgainstRecipe)
    ->ArgName("noise")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
