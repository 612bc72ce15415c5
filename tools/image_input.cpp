#include "image_input.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <stdexcept>

namespace zaza_host {
namespace {

// Markers without a length field: TEM, the restart markers and the start of image.
bool standalone(uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); }

// Everything written to the process's stderr (fd 2) while it lives: the decoders
// (libjpeg, libpng, OpenCV's own log) report what they could not read only there.
class StderrCapture {
 public:
  StderrCapture() {
    std::cerr.flush();
    std::fflush(stderr);
    file_ = std::tmpfile();
    if (file_ == nullptr) return;
    saved_ = ::dup(2);
    if (saved_ < 0 || ::dup2(::fileno(file_), 2) < 0) restore();
  }
  ~StderrCapture() {
    restore();
    if (file_ != nullptr) std::fclose(file_);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Ends the capture and returns what was written.
  std::string finish() {
    restore();
    std::string text;
    if (file_ == nullptr) return text;
    std::rewind(file_);
    char buf[512];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) text.append(buf, n);
    return text;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::cerr.flush();
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }

  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

// The first line of a decoder's message, without trailing blanks.
std::string firstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
  return line;
}

// "libpng warning: gAMA: CRC error": a chunk name of four letters, the first in lower
// case (an ancillary chunk), then a colon.
bool ancillaryChunkWarning(const std::string& line) {
  static const std::string kPrefix = "libpng warning: ";
  if (line.compare(0, kPrefix.size(), kPrefix) != 0) return false;
  const std::string rest = line.substr(kPrefix.size());
  if (rest.size() < 5 || rest[4] != ':') return false;
  for (size_t i = 0; i < 4; ++i) {
    if (!std::isalpha(static_cast<unsigned char>(rest[i]))) return false;
  }
  return std::islower(static_cast<unsigned char>(rest[0])) != 0;
}

}  // namespace

bool onlyMetadataWarnings(const std::string& decoderText) {
  std::istringstream lines(decoderText);
  bool any = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    if (!ancillaryChunkWarning(line)) return false;
    any = true;
  }
  return any;
}

bool isJpeg(const std::vector<uint8_t>& bytes) { return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8; }

bool jpegComplete(const std::vector<uint8_t>& b) {
  if (!isJpeg(b)) return false;
  const size_t n = b.size();
  size_t p = 2;
  for (;;) {
    // The next marker: stray bytes before it (which the decoder skips with a warning)
    // and fill bytes are passed over.
    while (p < n && b[p] != 0xFF) ++p;
    while (p < n && b[p] == 0xFF) ++p;
    if (p >= n) return false;
    const uint8_t marker = b[p++];
    if (marker == 0xD9) return true;
    if (standalone(marker) || marker == 0x00) continue;
    if (p + 2 > n) return false;
    const size_t length = (static_cast<size_t>(b[p]) << 8) | b[p + 1];
    if (length < 2 || p + length > n) return false;
    p += length;
    if (marker != 0xDA) continue;
    // A scan's entropy-coded data runs to the next marker other than a stuffed zero
    // (FF 00) or a restart marker.
    for (;;) {
      while (p < n && b[p] != 0xFF) ++p;
      if (p + 1 >= n) return false;
      const uint8_t next = b[p + 1];
      if (next == 0xFF) {
        ++p;
      } else if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
        p += 2;
      } else {
        break;
      }
    }
  }
}

BurstImage readBurstImage(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  if (isJpeg(bytes) && !jpegComplete(bytes)) {
    throw std::runtime_error("cannot read " + path + ": the JPEG ends before its end-of-image marker (cut short)");
  }

  cv::Mat bgr;
  std::string warning;
  {
    StderrCapture capture;
    if (!bytes.empty()) bgr = cv::imdecode(bytes, cv::IMREAD_COLOR);
    warning = capture.finish();
  }
  if (bgr.empty()) {
    std::string why = "cannot read " + path + ": not an image OpenCV can decode";
    if (!warning.empty()) why += " (" + firstLine(warning) + ")";
    throw std::runtime_error(why);
  }
  BurstImage image{bgr, ""};
  if (warning.empty()) return image;
  if (onlyMetadataWarnings(warning)) {
    image.metadataWarning = firstLine(warning);
    return image;
  }
  // Any other warning: the image may not be the file's whole picture.
  throw std::runtime_error("cannot read " + path + ": the decoder warned, the image may be read only partly (" +
                           firstLine(warning) + ")");
}

}  // namespace zaza_host
