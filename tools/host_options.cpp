#include "host_options.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>

namespace zaza_host {
namespace {

// Whole-string parsers: no leading blanks or sign characters beyond a minus, nothing
// after the number, the value inside [lo, hi].
bool parseInteger(const std::string& s, long long lo, long long hi, long long& v) {
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v);
  return r.ec == std::errc() && r.ptr == end && v >= lo && v <= hi;
}

bool parseReal(const std::string& s, double lo, double hi, double& v) {
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(v) && v >= lo && v <= hi;
}

bool parseUnsigned64(const std::string& s, uint64_t& v) {
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v);
  return r.ec == std::errc() && r.ptr == end;
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

struct Option {
  const char* group;
  const char* name;
  const char* placeholder;  // null for a flag
  std::string range;        // what the value may be; shown by --help and in refusals
  std::string help;         // what it does and its default
  bool burstOnly;           // an option of the synthetic burst
  std::function<bool(const std::string&, HostOptions&)> apply;  // false: the value is refused
};

std::function<bool(const std::string&, HostOptions&)> zeroOrOne(std::function<void(HostOptions&, int)> set) {
  return [set](const std::string& s, HostOptions& o) {
    long long v = 0;
    if (!parseInteger(s, 0, 1, v)) return false;
    set(o, static_cast<int>(v));
    return true;
  };
}

std::function<bool(const std::string&, HostOptions&)> tuningValue(float HostOptions::*field) {
  return [field](const std::string& s, HostOptions& o) {
    double v = 0;
    if (!parseReal(s, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX), v)) return false;
    o.*field = static_cast<float>(v);
    return true;
  };
}

std::function<bool(const std::string&, HostOptions&)> burstReal(double zaza_test::BurstSettings::*field, double hi) {
  return [field, hi](const std::string& s, HostOptions& o) {
    double v = 0;
    if (!parseReal(s, 0.0, hi, v)) return false;
    o.burst.*field = v;
    return true;
  };
}

const std::vector<Option>& options() {
  static const std::string kFinite = "a finite number within single precision";
  static const std::vector<Option> table = {
      {"configuration (the seven values of the configuration entry)", "--gyro", "0|1", "0 or 1",
       "enablegyro (default 0)", false, zeroOrOne([](HostOptions& o, int v) { o.enableGyro = v != 0; })},
      {nullptr, "--desc", "0|1", "0 or 1", "imageregdesc: start from ORB features (default 0)", false,
       zeroOrOne([](HostOptions& o, int v) { o.imageRegDesc = v; })},
      {nullptr, "--mode", "0|1", "0 or 1", "imageregmode: MSAC with local optimisation (default 0)", false,
       zeroOrOne([](HostOptions& o, int v) { o.imageRegMode = v; })},
      {nullptr, "--deghosting", "F", kFinite, "deghostingStrength (default 0.5)", false,
       tuningValue(&HostOptions::deghostingStrength)},
      {nullptr, "--smoothing", "F", kFinite, "localMotionSmoothingStrength (default 0.5)", false,
       tuningValue(&HostOptions::localMotionSmoothingStrength)},
      {nullptr, "--dtf-y", "F", kFinite, "dtfYStrength (default 0.5)", false, tuningValue(&HostOptions::dtfYStrength)},
      {nullptr, "--dtf-chroma", "F", kFinite, "dtfChromaStrength (default 0.5)", false,
       tuningValue(&HostOptions::dtfChromaStrength)},
      {"run", "--sharpness", nullptr, "", "select and order the burst by sharpness first", false,
       [](const std::string&, HostOptions& o) { return o.sharpness = true; }},
      {nullptr, "--out", "DIR", "a folder name", "output folder, created when missing (default zaza_host_out)", false,
       [](const std::string& s, HostOptions& o) {
         o.outDir = s;
         return !s.empty();
       }},
      {nullptr, "--verbose", nullptr, "", "print the library's log lines to stderr", false,
       [](const std::string&, HostOptions& o) { return o.verbose = true; }},
      {"synthetic burst (without image files)", "--size", "WxH",
       "WxH with W and H integers from 1 to " + std::to_string(kMaxSide), "frame size (default 1920x1080)", true,
       [](const std::string& s, HostOptions& o) {
         const size_t x = s.find('x');
         long long w = 0, h = 0;
         if (x == std::string::npos || !parseInteger(s.substr(0, x), 1, kMaxSide, w) ||
             !parseInteger(s.substr(x + 1), 1, kMaxSide, h)) {
           return false;
         }
         o.burst.size = cv::Size(static_cast<int>(w), static_cast<int>(h));
         return true;
       }},
      {nullptr, "--frames", "N", "an integer from 1 to " + std::to_string(kMaxFrames),
       "frames including the anchor (default 6)", true,
       [](const std::string& s, HostOptions& o) {
         long long v = 0;
         if (!parseInteger(s, 1, kMaxFrames, v)) return false;
         o.burst.frames = static_cast<int>(v);
         return true;
       }},
      {nullptr, "--shift", "PX", "a number from 0 to " + number(kMaxShift), "largest shift per axis (default 24)", true,
       burstReal(&zaza_test::BurstSettings::maxShift, kMaxShift)},
      {nullptr, "--rotation", "DEG", "a number from 0 to " + number(kMaxRotation), "largest rotation (default 0.5)",
       true, burstReal(&zaza_test::BurstSettings::maxRotationDeg, kMaxRotation)},
      {nullptr, "--noise", "SIGMA", "a number from 0 to " + number(kMaxNoise),
       "luma noise sigma, chroma gets half (default " + number(kDefaultNoise) + ")", true,
       burstReal(&zaza_test::BurstSettings::noiseSigma, kMaxNoise)},
      {nullptr, "--seed", "N", "an integer from 0 to " + std::to_string(UINT64_MAX),
       "scene and motion seed (default 7)", true,
       [](const std::string& s, HostOptions& o) { return parseUnsigned64(s, o.burst.seed); }},
  };
  return table;
}

void usage(const char* program) {
  std::printf(
      "usage: %s [options] [image ...]\n"
      "Registers a burst to its first frame with liborvix_zaza_t4, merges it into one frame\n"
      "and writes the anchor, the registered frames and the merged frame as PNG images.\n"
      "Without image files it renders a synthetic handheld burst and also measures how well\n"
      "each frame was aligned and how close anchor and merged frame come to the noiseless\n"
      "scene.\n",
      program);
  for (const Option& op : options()) {
    if (op.group != nullptr) std::printf("\n%s:\n", op.group);
    const std::string head = std::string(op.name) + (op.placeholder ? std::string(" ") + op.placeholder : "");
    std::printf("  %-18s %s\n", head.c_str(), op.help.c_str());
    if (op.placeholder != nullptr) std::printf("  %-18s   allowed: %s\n", "", op.range.c_str());
  }
  std::printf(
      "  %-18s this help\n"
      "\nThe images go to a staging folder inside the output folder; only a run that succeeds\n"
      "moves them in, replacing the previous run's frame_*_anchor.png, frame_*_registered.png\n"
      "and frame_merged.png files. A failed run leaves the output folder as it was.\n"
      "\nexit status: 0 when every frame was registered and merged and every file written,\n"
      "1 on any failure (the reason on stderr), 2 when the command line is refused.\n",
      "--help");
}

}  // namespace

ParseResult parseHostOptions(int argc, char** argv, HostOptions& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      usage(argv[0]);
      return ParseResult::kHelpShown;
    }
    if (a == "-v") {
      o.verbose = true;
      continue;
    }
    if (a.empty() || a[0] != '-') {
      o.images.push_back(a);
      continue;
    }
    const Option* op = nullptr;
    for (const Option& candidate : options()) {
      if (a == candidate.name) op = &candidate;
    }
    if (op == nullptr) {
      std::fprintf(stderr, "zaza_host: unknown option %s (see --help)\n", a.c_str());
      return ParseResult::kRefused;
    }
    std::string value;
    if (op->placeholder != nullptr) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "zaza_host: %s needs a value: %s\n", op->name, op->range.c_str());
        return ParseResult::kRefused;
      }
      value = argv[++i];
    }
    if (!op->apply(value, o)) {
      std::fprintf(stderr, "zaza_host: refused %s '%s': expected %s\n", op->name, value.c_str(), op->range.c_str());
      return ParseResult::kRefused;
    }
    if (op->burstOnly) o.burstOptionsGiven.push_back(op->name);
  }
  if (!o.images.empty() && !o.burstOptionsGiven.empty()) {
    std::fprintf(stderr, "zaza_host: %s sets up the synthetic burst and cannot be combined with image files\n",
                 o.burstOptionsGiven.front().c_str());
    return ParseResult::kRefused;
  }
  return ParseResult::kRun;
}

}  // namespace zaza_host
