#include "blending/process_driver.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "blending/good_region.h"
#include "blending/noise_estimation.h"
#include "engine/abort_check.h"
#include "engine/elapsed_ms.h"
#include "engine/log_tags.h"
#include "engine/pixel_overlap.h"

namespace zaza {
namespace {

constexpr const char* kName = "ZazaProcess";

// Frames the masked averaging blends at most, the anchor included.
constexpr size_t kMaxAveragedFrames = 10;

// The plane itself, or a copy of it when an output plane shares its bytes: the stages
// read the inputs after they have started writing the outputs.
cv::Mat apartFromOutputs(const cv::Mat& plane, const cv::Mat& outY, const cv::Mat& outVU) {
  if (pixelsOverlap(plane, outY) || pixelsOverlap(plane, outVU)) return plane.clone();
  return plane;
}

// A copy of the host's chroma output plane for a call whose output planes overlap,
// written back into the host's plane when the call ends.
class ChromaAside {
 public:
  ChromaAside(const cv::Mat& outY, const cv::Mat& outVU) : _host(outVU) {
    if (pixelsOverlap(outY, outVU)) _aside = outVU.clone();
  }
  ~ChromaAside() {
    if (!_aside.empty()) _aside.copyTo(_host);
  }
  ChromaAside(const ChromaAside&) = delete;
  ChromaAside& operator=(const ChromaAside&) = delete;

  bool active() const { return !_aside.empty(); }
  const cv::Mat& plane() const { return _aside; }

 private:
  cv::Mat _host;
  cv::Mat _aside;
};

void logTimingBlock(const int64_t t[9]) {
  __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag, "\n\t%s: Compute Good ROI: %f ms\n", kName, msBetween(t[0], t[1]));
  __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag, "\t%s: computeVectorOfMotionMasks: %f ms\n", kName,
                      msBetween(t[2], t[3]));
  __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag, "\t%s: lynWeightedAverageUsingMask: %f ms\n", kName,
                      msBetween(t[3], t[4]));
  __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag, "\t%s: estimateNoiseSigma: %f ms\n", kName, msBetween(t[4], t[5]));
  __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag, "\t%s: lynComputeMotionAveragingWeight: %f ms\n", kName,
                      msBetween(t[5], t[6]));
  __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag, "\t%s: DTF spatial denoising: %f ms\n", kName,
                      msBetween(t[7], t[8]));
  __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag, "\n\t%s: Total: %f ms\n", kName, msBetween(t[0], t[8]));
}

// The first `count` elements of v (all of them when it has fewer).
std::vector<cv::Mat> firstOf(const std::vector<cv::Mat>& v, size_t count) {
  return std::vector<cv::Mat>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(count, v.size())));
}

}  // namespace

bool processBurst(const InstanceView& instance, const ProcessStages& stages, const std::vector<cv::Mat>& framesY,
                  const std::vector<cv::Mat>& framesVU, const std::vector<cv::Rect>& frameRects, cv::Mat& outY,
                  cv::Mat& outVU, cv::Rect& goodRoi, const ZazaDeghostingStates& deghosting, const ZazaDtfStates& dtf,
                  float& blendConfidence, unsigned int& nFramesBlended) {
  if (framesY.empty() || framesVU.size() < framesY.size() || frameRects.size() < framesY.size()) {
    throw std::invalid_argument("process call without a chroma plane and a rectangle for every luma plane");
  }
  const auto aborted = [&instance, &stages](int checkPoint) {
    if (stages.beforeAbortCheck) stages.beforeAbortCheck(checkPoint);
    return abortLogged(*instance.abortRequested, kDriverLogTag, kName);
  };

  int64_t t[9] = {};
  t[0] = cv::getTickCount();

  // Good region. A region too small for the multi-frame stages (rectangles that do
  // not overlap, or overlap in a sliver) makes the call a one-frame burst of the anchor.
  const int cols = framesY[0].cols;
  const int rows = framesY[0].rows;
  size_t n = framesY.size();
  GoodRegion region = computeGoodRegion(cols, rows, std::vector<cv::Rect>(frameRects.begin(), frameRects.begin() + n));
  if (n >= 2 && !region.usable) {
    __android_log_print(ZAZA_LOG_ERROR, kDriverLogTag,
                        "\n %s: good region (%d, %d, %d, %d) below %d x %d, the anchor is processed alone", kName,
                        region.roi.x, region.roi.y, region.roi.width, region.roi.height, kMinMultiFrameRegion,
                        kMinMultiFrameRegion);
    n = 1;
    region = computeGoodRegion(cols, rows, {frameRects[0]});
  }
  goodRoi = region.roi;
  const cv::Rect chromaRoi(goodRoi.x / 2, goodRoi.y / 2, goodRoi.width / 2, goodRoi.height / 2);

  ProcessCall call;
  call.instance = instance;
  call.deghosting = &deghosting;
  call.dtf = &dtf;
  call.blendConfidence = &blendConfidence;
  call.nFramesBlended = &nFramesBlended;
  call.goodRoi = goodRoi;
  call.cropsY.resize(n);
  call.cropsVU.resize(n);

  if (aborted(1)) return false;

  call.outY = outY;
  call.outVU = outVU;
  // Output planes that share bytes would be written by luma and chroma rows at once:
  // the chroma is then made aside, from the plane's present content, and copied into
  // the host's plane after every luma row, however the call returns.
  const ChromaAside aside(outY, outVU);
  if (aside.active()) call.outVU = aside.plane();
  for (size_t i = 0; i < n; ++i) {
    call.framesY.push_back(apartFromOutputs(framesY[i], outY, outVU));
    call.framesVU.push_back(apartFromOutputs(framesVU[i], outY, outVU));
    call.cropsY[i] = call.framesY[i](goodRoi);
    call.cropsVU[i] = call.framesVU[i](chromaRoi);
  }
  call.outCropY = outY(goodRoi);
  call.outCropVU = call.outVU(chromaRoi);
  t[1] = cv::getTickCount();
  blendConfidence = 0.0f;

  if (n >= 2) {
    t[2] = cv::getTickCount();
    if (aborted(2)) return false;
    stages.motionMasks(call);
    if (aborted(3)) return false;

    t[3] = cv::getTickCount();
    stages.blendConfidence(call);
    {
      // The averaging blends the anchor and at most nine registered frames; every
      // other stage sees all n.
      const size_t m = std::min({call.cropsY.size(), call.cropsVU.size(), kMaxAveragedFrames});
      const std::vector<cv::Mat> cutY = firstOf(call.cropsY, m);
      const std::vector<cv::Mat> cutVU = firstOf(call.cropsVU, m);
      const std::vector<cv::Mat> cutMasks = firstOf(call.motionMasks, m);
      stages.average(cutY, cutVU, cutMasks, call.outCropY, call.outCropVU);
    }
    if (aborted(4)) return false;

    t[4] = cv::getTickCount();
    call.residualVariance = stages.residualNoise(call.cropsY, call.outCropY);
    if (aborted(5)) return false;

    t[5] = cv::getTickCount();
    call.residualSigma = sigmaOfVariance(call.residualVariance);
    stages.weights(call);
    if (aborted(6)) return false;

    t[6] = cv::getTickCount();
    call.motionMasks.clear();
  } else {
    call.cropsY[0].copyTo(call.outCropY);
    call.cropsVU[0].copyTo(call.outCropVU);
    call.residualSigma = -1.0f;
  }

  t[7] = cv::getTickCount();
  if (!stages.denoise(call, [&aborted] { return aborted(7); })) return false;
  t[8] = cv::getTickCount();
  logTimingBlock(t);
  return true;
}

}  // namespace zaza
