// The tool's checks that an input was decoded whole: a JPEG runs to its end-of-image
// marker, and a decoder's warning is about a PNG's metadata only; on files encoded
// here and cut, extended or damaged.
#include "image_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> encoded(bool progressive) {
  cv::Mat image(240, 320, CV_8UC3);
  cv::RNG(9).fill(image, cv::RNG::UNIFORM, 0, 256);
  std::vector<uint8_t> jpeg;
  EXPECT_TRUE(cv::imencode(".jpg", image, jpeg,
                           {cv::IMWRITE_JPEG_QUALITY, 90, cv::IMWRITE_JPEG_PROGRESSIVE, progressive ? 1 : 0}));
  return jpeg;
}

std::vector<uint8_t> first(const std::vector<uint8_t>& bytes, size_t n) {
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

TEST(JpegComplete, WholeFilesPassAndFilesCutAnywhereBeforeTheEndMarkerDoNot) {
  for (const bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    const std::vector<uint8_t> jpeg = encoded(progressive);
    ASSERT_GT(jpeg.size(), 20000u);
    ASSERT_TRUE(zaza_host::isJpeg(jpeg));
    EXPECT_TRUE(zaza_host::jpegComplete(jpeg));

    // Bytes after the end marker (a trailer, an appended video) are not the JPEG's.
    std::vector<uint8_t> trailer = jpeg;
    for (int i = 0; i < 300; ++i) trailer.push_back(static_cast<uint8_t>(i * 37));
    EXPECT_TRUE(zaza_host::jpegComplete(trailer));

    // Inside the headers, inside a marker's length, inside the entropy-coded data, and
    // the end marker's first or second byte missing.
    for (const size_t n :
         {size_t{2}, size_t{3}, size_t{21}, size_t{5000}, jpeg.size() / 2, jpeg.size() - 2, jpeg.size() - 1}) {
      EXPECT_FALSE(zaza_host::jpegComplete(first(jpeg, n))) << n << " of " << jpeg.size();
    }
  }
  EXPECT_FALSE(zaza_host::isJpeg({0x89, 'P', 'N', 'G'}));
  EXPECT_FALSE(zaza_host::isJpeg({0xFF}));
}

TEST(DecoderWarnings, OnlyWarningsAboutAncillaryPngChunksCountAsMetadata) {
  struct Case {
    const char* text;
    bool metadata;
  };
  const Case cases[] = {
      {"libpng warning: iCCP: known incorrect sRGB profile\n", true},
      {"libpng warning: gAMA: CRC error\nlibpng warning: tEXt: CRC error\n", true},
      {"libpng warning: IDAT: Too much image data\n", false},  // a critical chunk: pixels
      {"libpng warning: Image width exceeds user limit\n", false},
      {"libpng warning: iCCP: too short\nPremature end of JPEG file\n", false},
      {"Corrupt JPEG data: premature end of data segment\n", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(zaza_host::onlyMetadataWarnings(c.text), c.metadata) << c.text;
}

// A PNG whose gamma chunk is damaged decodes whole, with the warning kept for the
// report; one whose pixel data is damaged is refused, naming the file.
TEST(ReadBurstImage, DamagedMetadataIsTakenDamagedPixelsAreRefused) {
  cv::Mat image(40, 60, CV_8UC3);
  cv::RNG(4).fill(image, cv::RNG::UNIFORM, 0, 256);
  std::vector<uint8_t> png;
  ASSERT_TRUE(cv::imencode(".png", image, png));
  const size_t afterHeader = 8 + 25;  // the signature and the IHDR chunk
  // A gAMA chunk whose CRC (zero here) does not match its contents.
  const std::vector<uint8_t> gamma{0, 0, 0, 4, 'g', 'A', 'M', 'A', 0, 0, 0xB1, 0x8F, 0, 0, 0, 0};
  std::vector<uint8_t> badGamma = png;
  badGamma.insert(badGamma.begin() + static_cast<std::ptrdiff_t>(afterHeader), gamma.begin(), gamma.end());
  std::vector<uint8_t> badPixels = png;
  const size_t idat = std::string(png.begin(), png.end()).find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  badPixels[idat + 10] ^= 0xFF;

  // Names of this process alone: other builds may run this test at the same time.
  const std::string tag = std::to_string(::getpid());
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const auto write = [&dir, &tag](const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = (dir / ("zaza_image_input_" + tag + name)).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  };
  const std::string gammaPath = write("_bad_gamma.png", badGamma);
  const std::string pixelsPath = write("_bad_pixels.png", badPixels);

  const zaza_host::BurstImage taken = zaza_host::readBurstImage(gammaPath);
  EXPECT_EQ(cv::norm(taken.bgr, image, cv::NORM_INF), 0.0);
  EXPECT_EQ(taken.metadataWarning, "libpng warning: gAMA: CRC error");
  try {
    zaza_host::readBurstImage(pixelsPath);
    ADD_FAILURE() << "damaged pixel data taken";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("cannot read " + pixelsPath), std::string::npos) << e.what();
  }
  std::remove(gammaPath.c_str());
  std::remove(pixelsPath.c_str());
}

}  // namespace
