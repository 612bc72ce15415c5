// The configuration entry: turns the host's seven tuning values into the settings
// records of the instance. No value is range-checked; every step keeps the precision
// it is written in (single unless widened explicitly).
#include <cmath>
#include <cstdint>

#include "engine/log_tags.h"
#include "interface/context.h"
#include "interface/status_guard.h"
#include "orvix_zaza_t4.h"

namespace zaza {
namespace {

// min() taken in double precision; a NaN operand yields the other one.
float cappedInDouble(float value, double cap) { return static_cast<float>(std::fmin(static_cast<double>(value), cap)); }

void configure(ZazaContext& ctx, int32_t imageregdesc, int32_t imageregmode, float d, float m, float dtfYStrength,
               float dtfChromaStrength) {
  ctx.registerStates.imageRegDesc = (imageregdesc == 1);
  ctx.registerStates.imageRegMode = (imageregmode == 1);

  ZazaDeghostingStates& g = ctx.deghostingStates;
  const float e = d + 1.0f;
  g.motionThreshold = 16.0f / e;
  g.motionSoftness = 2.0f;
  g.lowVarianceFactor = 1.75f / (e * e);
  g.highVarianceFactor = 5.75f / e;
  const float t = d * 25.0f;
  const float v = t + t;
  // Written as two comparisons so that a NaN passes through.
  g.maskBlurDivisor = v > 25.0f ? 25.0f : (v < 15.0f ? 15.0f : v);
  g.maskThreshold = 1;
  g.meanShiftCheck = 1;
  g.useBrighteningCurve = 1;
  g.firstFrameGain = 1.3f;
  g.finalBlurFactor = ((1.0f - d) / 100.0f) + 0.01f;
  g.maskBlendAlpha = 1.0f - d;
  // A strength of 0 (or -0) keeps the previous factor, capped like a new one.
  const float guide = (d != 0.0f) ? 0.0015f / d : g.guideBlurFactor;
  g.guideBlurFactor = cappedInDouble(guide, 0.01);

  ZazaDtfStates& f = ctx.dtfStates;
  f.localMotionSmoothing = cappedInDouble((4.0f - d) * m, 1.7);
  f.dtfYStrength = dtfYStrength;
  f.dtfChromaStrength = dtfChromaStrength;

  ctx.transform_confidence = 1.0f;
  ctx.nSharpestFramesSelected = 7;
}

}  // namespace
}  // namespace zaza

extern "C" ZAZA_API uint32_t Mfnrjmf9K6K5NQ(ZazaHandle handle, bool enablegyro, int32_t imageregdesc,
                                            int32_t imageregmode, float deghostingStrength,
                                            float localMotionSmoothingStrength, float dtfYStrength,
                                            float dtfChromaStrength) {
  return zaza::guardStatus([&]() -> uint32_t {
    zaza::ZazaContext* ctx = zaza::initializedContext(handle);
    if (ctx == nullptr) return ZAZA_ERR_INVALID_HANDLE;
    __android_log_print(ZAZA_LOG_ERROR, zaza::kWrapperLogTag,
                        "%s: Configure mfnr - enablegyro = %d , imageregdesc = %d , imageregmode = %d, \n\t "
                        "deghostingStrength = %f, localMotionSmoothingStrength = %f dtfYStrength = %f, "
                        "dtfChromaStrength = %f \n",
                        "Mfnrjmf9K6K5NQ", enablegyro ? 1 : 0, imageregdesc, imageregmode,
                        static_cast<double>(deghostingStrength), static_cast<double>(localMotionSmoothingStrength),
                        static_cast<double>(dtfYStrength), static_cast<double>(dtfChromaStrength));
    zaza::configure(*ctx, imageregdesc, imageregmode, deghostingStrength, localMotionSmoothingStrength, dtfYStrength,
                    dtfChromaStrength);
    return ZAZA_OK;
  });
}
