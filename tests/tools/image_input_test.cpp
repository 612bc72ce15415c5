// The tool's check that a JPEG runs to its end-of-image marker, on files encoded here
// and cut or extended.
#include "image_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <opencv2/imgcodecs.hpp>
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

}  // namespace
