// The three settings records an instance keeps, filled by the configuration entry
// and read by the registration and process stages. A leaf header: the stage folders
// take their settings from here, never from the interface folder.
#pragma once

#include <cstdint>

namespace zaza {

// Registration settings.
struct ZazaRegisterStates {
  bool imageRegDesc = false;  // align anchor and frame by ORB features first
  bool imageRegMode = false;  // MSAC with local optimisation; tracking predicted through the homography
};

// Motion-mask settings of the process stage.
struct ZazaDeghostingStates {
  float motionThreshold = 0.0f;
  float motionSoftness = 0.0f;
  // Kept across a configuration with strength 0, so it needs a defined start: the
  // cap that small strengths approach.
  float guideBlurFactor = 0.01f;
  float maskBlurDivisor = 0.0f;
  uint8_t maskThreshold = 0;
  float finalBlurFactor = 0.0f;
  uint8_t meanShiftCheck = 0;
  uint8_t useBrighteningCurve = 0;
  float firstFrameGain = 0.0f;
  float lowVarianceFactor = 0.0f;
  float highVarianceFactor = 0.0f;
  float maskBlendAlpha = 0.0f;
};

// Averaging and spatial-filter settings of the process stage.
struct ZazaDtfStates {
  float localMotionSmoothing = 0.0f;
  float dtfYStrength = 0.0f;
  float dtfChromaStrength = 0.0f;
};

}  // namespace zaza
