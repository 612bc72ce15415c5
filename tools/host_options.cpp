#include "host_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zaza_host {
namespace {

void usage(FILE* to, const char* program) {
  std::fprintf(to,
               "usage: %s [options] [image ...]\n"
               "Registers a burst to its first frame with liborvix_zaza_t4 and writes the\n"
               "registered frames. Without images it renders a synthetic handheld burst.\n"
               "\n"
               "configuration (the seven values of the configuration entry):\n"
               "  --gyro 0|1              enablegyro (default 0)\n"
               "  --desc 0|1              imageregdesc: ORB start (default 0)\n"
               "  --mode 0|1              imageregmode: MSAC with local optimisation (default 0)\n"
               "  --deghosting F          deghostingStrength (default 0.5)\n"
               "  --smoothing F           localMotionSmoothingStrength (default 0.5)\n"
               "  --dtf-y F               dtfYStrength (default 0.5)\n"
               "  --dtf-chroma F          dtfChromaStrength (default 0.5)\n"
               "run:\n"
               "  --sharpness             select and order the burst by sharpness first\n"
               "  --out DIR               output directory (default zaza_host_out)\n"
               "  --verbose               print the library's log lines\n"
               "synthetic burst:\n"
               "  --size WxH              frame size (default 1920x1080)\n"
               "  --frames N              frames including the anchor (default 6)\n"
               "  --shift PX              largest shift per axis (default 24)\n"
               "  --rotation DEG          largest rotation (default 0.5)\n"
               "  --noise SIGMA           luma noise (default 2)\n"
               "  --seed N                scene and motion seed (default 7)\n",
               program);
}

bool number(const char* s, double& v) {
  char* end = nullptr;
  v = std::strtod(s, &end);
  return end != s && *end == '\0';
}

}  // namespace

bool parseHostOptions(int argc, char** argv, HostOptions& o, int& exitCode) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      usage(stdout, argv[0]);
      exitCode = 0;
      return false;
    }
    if (std::strcmp(a, "--sharpness") == 0) {
      o.sharpness = true;
      continue;
    }
    if (std::strcmp(a, "--verbose") == 0 || std::strcmp(a, "-v") == 0) {
      o.verbose = true;
      continue;
    }
    if (a[0] != '-' || a[1] != '-') {
      o.images.emplace_back(a);
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s needs a value\n", a);
      usage(stderr, argv[0]);
      exitCode = 2;
      return false;
    }
    const char* value = argv[++i];
    double v = 0;
    bool ok = true;
    if (std::strcmp(a, "--out") == 0) {
      o.outDir = value;
    } else if (std::strcmp(a, "--size") == 0) {
      int w = 0, h = 0;
      ok = std::sscanf(value, "%dx%d", &w, &h) == 2 && w > 0 && h > 0;
      o.burst.size = cv::Size(w, h);
    } else if (!(ok = number(value, v))) {
    } else if (std::strcmp(a, "--gyro") == 0) {
      o.enableGyro = v != 0;
    } else if (std::strcmp(a, "--desc") == 0) {
      o.imageRegDesc = static_cast<int>(v);
    } else if (std::strcmp(a, "--mode") == 0) {
      o.imageRegMode = static_cast<int>(v);
    } else if (std::strcmp(a, "--deghosting") == 0) {
      o.deghostingStrength = static_cast<float>(v);
    } else if (std::strcmp(a, "--smoothing") == 0) {
      o.localMotionSmoothingStrength = static_cast<float>(v);
    } else if (std::strcmp(a, "--dtf-y") == 0) {
      o.dtfYStrength = static_cast<float>(v);
    } else if (std::strcmp(a, "--dtf-chroma") == 0) {
      o.dtfChromaStrength = static_cast<float>(v);
    } else if (std::strcmp(a, "--frames") == 0) {
      o.burst.frames = static_cast<int>(v);
      ok = o.burst.frames >= 1;
    } else if (std::strcmp(a, "--shift") == 0) {
      o.burst.maxShift = v;
    } else if (std::strcmp(a, "--rotation") == 0) {
      o.burst.maxRotationDeg = v;
    } else if (std::strcmp(a, "--noise") == 0) {
      o.burst.noiseSigma = v;
    } else if (std::strcmp(a, "--seed") == 0) {
      o.burst.seed = static_cast<uint64_t>(v);
    } else {
      std::fprintf(stderr, "unknown option %s\n", a);
      usage(stderr, argv[0]);
      exitCode = 2;
      return false;
    }
    if (!ok) {
      std::fprintf(stderr, "bad value for %s: %s\n", a, value);
      exitCode = 2;
      return false;
    }
  }
  return true;
}

}  // namespace zaza_host
