// The tool's input images: one file read and decoded whole, or refused. A file that
// the decoder reads only partly (a JPEG cut short, corrupt data) would join the burst
// as a frame with a grey or smeared remainder, so it is refused like one that does
// not decode at all.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace zaza_host {

// The bytes start with a JPEG's start-of-image marker.
bool isJpeg(const std::vector<uint8_t>& bytes);

// Whether a JPEG's marker segments and entropy-coded data run, unbroken, to its
// end-of-image marker. Bytes after that marker (a trailer, an appended video) are
// allowed; a file cut anywhere before it is not complete.
bool jpegComplete(const std::vector<uint8_t>& bytes);

// Whether every line a decoder wrote is a libpng warning about an ancillary chunk
// ("libpng warning: iCCP: known incorrect sRGB profile"): such chunks carry colour
// profiles, gamma, text and times, never pixels, so the picture is whole whatever
// became of them.
bool onlyMetadataWarnings(const std::string& decoderText);

struct BurstImage {
  cv::Mat bgr;
  std::string metadataWarning;  // the first line of an ancillary-chunk warning, if any
};

// The image at `path` as 8-bit BGR: any image OpenCV decodes, alpha dropped, 16 bits
// scaled to 8, grey repeated into the three channels. Throws std::runtime_error naming
// the file when it cannot be read, does not decode, is a JPEG without its end, or
// when the decoder warned while reading it (the warning is quoted), unless every
// warning concerned a PNG's metadata only.
BurstImage readBurstImage(const std::string& path);

}  // namespace zaza_host
