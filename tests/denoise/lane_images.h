// Test helpers for the filter's eight-lane layout: images whose last byte ends where an
// inaccessible page begins (a read past the end faults at once, with or without ASan),
// with rows padded beyond their width so that code which ignores the stride misreads,
// and a runner for a short chain of row operations.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>

#include "engine/operation_pipeline.h"
#include "support/guarded_buffer.h"
#include "support/random_bytes.h"

namespace zaza_test {

// A rows x cols image of `type` whose last byte is the last accessible byte of its
// buffer. Rows are `pad` bytes longer than they need to be; the padding holds 0x5a.
class PageEndImage {
 public:
  PageEndImage(int rows, int cols, int type, int pad = 24) {
    const size_t rowBytes = static_cast<size_t>(cols) * CV_ELEM_SIZE(type);
    const size_t step = rowBytes + static_cast<size_t>(pad);
    const size_t bytes = rows > 0 ? (static_cast<size_t>(rows) - 1) * step + rowBytes : 0;
    _buffer = std::make_unique<PageEndBuffer>(std::max<size_t>(bytes, 1));
    std::fill(_buffer->data(), _buffer->data() + bytes, uint8_t{0x5a});
    _mat = cv::Mat(rows, cols, type, _buffer->data() + (std::max<size_t>(bytes, 1) - bytes), step);
  }
  cv::Mat& mat() { return _mat; }

 private:
  std::unique_ptr<PageEndBuffer> _buffer;
  cv::Mat _mat;
};

// Fills every pixel byte of m (not its padding) from seeded random bytes.
inline void fillRandom(cv::Mat& m, uint32_t seed) {
  const size_t rowBytes = static_cast<size_t>(m.cols) * m.elemSize();
  const std::vector<unsigned char> bytes = randomBytes(rowBytes * static_cast<size_t>(m.rows), seed);
  for (int y = 0; y < m.rows; ++y) std::copy_n(bytes.data() + rowBytes * static_cast<size_t>(y), rowBytes, m.ptr(y));
}

// Runs the operations (already linked by the pipeline) on the worker pool.
template <typename... Ops>
void runChain(std::shared_ptr<Ops>... ops) {
  zaza::OperationPipeline p;
  (p.linkAndAppend(ops), ...);
  p.run();
}

}  // namespace zaza_test
