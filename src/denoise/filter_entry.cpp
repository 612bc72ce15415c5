// LynDTFilter::filter: parameters clamped, inputs checked, the luma half and then the
// chroma half, and the three timing lines.
#include <algorithm>
#include <cmath>

#include "denoise/dt_filter.h"
#include "denoise/filter_inputs.h"
#include "denoise/link_weights.h"
#include "engine/elapsed_ms.h"
#include "engine/log_tags.h"

namespace zaza {

namespace {

constexpr const char* kFilterName = "filter";

// At least 1; std::fmax returns the number when one operand is NaN.
double atLeastOne(double sigma) { return std::fmax(sigma, 1.0); }

// src into dst without filtering, for a half whose inputs do not fit.
void copyUnfiltered(const cv::Mat& src, cv::OutputArray dst, int type) {
  dst.create(src.rows, src.cols, type);
  cv::Mat d = dst.getMat();
  if (d.data != src.data) src.copyTo(d);
}

}  // namespace

void LynDTFilter::filter(cv::InputArray guide, cv::InputArray srcY, cv::InputArray srcVU, cv::OutputArray dstY,
                         cv::OutputArray dstVU, double sigmaSpatialY, double sigmaRangeY, double sigmaSpatialVU,
                         double sigmaRangeVU, cv::InputArray mask, int iterations, bool) {
  const cv::Mat g = guide.getMat();
  const cv::Mat y = srcY.getMat();
  const cv::Mat m = mask.getMat();
  const int n = std::min(std::max(iterations, 1), kMaxFilterIterations);

  const int64_t t0 = cv::getTickCount();
  if (const char* fault = lumaInputFault(g, y, m)) {
    __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\t\t%s: DTF Y not filtered: %s\n", kFilterName, fault);
    if (y.type() == CV_8UC1) copyUnfiltered(y, dstY, CV_8UC1);
  } else {
    dstY.create(y.rows, y.cols, CV_8UC1);
    cv::Mat dY = dstY.getMat();
    _filterY(g, y, m, dY, atLeastOne(sigmaSpatialY), atLeastOne(sigmaRangeY), n, false);
  }
  const int64_t t1 = cv::getTickCount();

  if (!srcVU.empty()) {
    const cv::Mat vu = srcVU.getMat();
    if (const char* fault = chromaInputFault(g, vu, m)) {
      __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\t\t%s: DTF VU not filtered: %s\n", kFilterName, fault);
      if (vu.type() == CV_8UC2) copyUnfiltered(vu, dstVU, CV_8UC2);
    } else {
      dstVU.create(vu.rows, vu.cols, CV_8UC2);
      cv::Mat dVU = dstVU.getMat();
      // The chroma half's own copy of the mask (an empty one stays empty).
      const cv::Mat maskVU = m.clone();
      _filterVU(g, vu, maskVU, dVU, atLeastOne(sigmaSpatialVU), atLeastOne(sigmaRangeVU), n, false);
    }
  }
  const int64_t t2 = cv::getTickCount();

  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\t\t%s: DTF Y: %f ms\n", kFilterName, msBetween(t0, t1));
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\t\t%s: DTF VU: %f ms\n", kFilterName, msBetween(t1, t2));
  __android_log_print(ZAZA_LOG_ERROR, kInnerLogTag, "\t\t%s: DTF Y+VU: %f ms\n", kFilterName, msBetween(t0, t2));
}

}  // namespace zaza
