// The recursive passes: the rounding of one step, the worked rows, and the three
// passes of one or two iterations run by a pipeline against a plain loop of the law.
#include "denoise/recursive_passes.h"

#include <gtest/gtest.h>

#include <vector>

#include "denoise/link_weights.h"
#include "denoise/recursive_pass_rows.h"
#include "engine/operation_pipeline.h"
#include "support/random_bytes.h"

namespace {

using zaza::iirStep;

TEST(RecursiveStep, RoundsHalfUpAndNeverOvershoots) {
  const struct {
    int w, d, moved;
  } cases[] = {
      {0, 5000, 0}, {0, -1, 0},    {255, 1, 1}, {255, -1, -1},       {128, 1, 1},
      {128, -1, 0}, {129, -1, -1}, {127, 1, 0}, {255, 32640, 32513}, {255, -32640, -32512},
  };
  for (const auto& c : cases) {
    const int16_t a = static_cast<int16_t>(c.d < 0 ? 32640 : 0);
    const int16_t b = static_cast<int16_t>(a + c.d);
    EXPECT_EQ(c.moved, iirStep(a, b, static_cast<uint8_t>(c.w)) - a) << c.w << " " << c.d;
  }
  // Between a and b for every weight and every difference the image can hold.
  for (int w = 0; w < 256; ++w) {
    for (int d = -32640; d <= 32640; d += 7) {
      const int16_t a = static_cast<int16_t>(d < 0 ? 32640 : 0);
      const int16_t b = static_cast<int16_t>(a + d);
      const int16_t n = iirStep(a, b, static_cast<uint8_t>(w));
      ASSERT_TRUE(d >= 0 ? (n >= a && n <= b) : (n <= a && n >= b)) << w << " " << d;
    }
  }
}

// One lane of an eight-lane row holds the worked values; the other lanes hold other
// values with other weights, and must not leak into it.
TEST(RecursiveStep, WorkedHorizontalRows) {
  const struct {
    int w01, w12;
    int expected[3];
  } cases[] = {{128, 128, {2400, 4800, 3200}}, {255, 0, {50, 50, 0}}, {0, 0, {0, 12800, 0}}};
  for (const auto& c : cases) {
    for (int lane = 0; lane < 8; ++lane) {
      int16_t row[3 * 8];
      uint8_t weights[2 * 8];
      for (int i = 0; i < 24; ++i) row[i] = static_cast<int16_t>(32640 - 1000 * (i % 8));
      for (int i = 0; i < 16; ++i) weights[i] = 200;
      row[lane] = 0, row[8 + lane] = 12800, row[16 + lane] = 0;
      weights[lane] = static_cast<uint8_t>(c.w01), weights[8 + lane] = static_cast<uint8_t>(c.w12);
      zaza::lynIIRHorizontalPerRow(row, weights, 3, 8);
      for (int x = 0; x < 3; ++x) EXPECT_EQ(c.expected[x], row[8 * x + lane]) << c.w01 << " lane " << lane;
    }
  }
}

// The law, written plainly: per iteration (weights squared before every further one),
// every row left to right and back, then every row from the top towards the row above,
// then every row from the bottom towards the row below.
struct Planes {
  std::vector<std::vector<int>> j, h, v;  // j and h: R rows; v: R - 1 rows
};

int step(int a, int b, int w) { return a + ((w * (b - a) + 128) >> 8); }

void plainModel(Planes& p, int pixels, int iterations) {
  const int rows = static_cast<int>(p.j.size()), ch = 8;
  for (int it = 0; it < iterations; ++it) {
    if (it > 0) {
      for (auto* plane : {&p.h, &p.v}) {
        for (auto& row : *plane) {
          for (int& w : row) w = (w * w + 128) >> 8;
        }
      }
    }
    for (int y = 0; y < rows; ++y) {
      for (int c = 0; c < ch; ++c) {
        for (int x = 1; x < pixels; ++x) {
          p.j[y][x * ch + c] = step(p.j[y][x * ch + c], p.j[y][(x - 1) * ch + c], p.h[y][(x - 1) * ch + c]);
        }
        for (int x = pixels - 2; x >= 0; --x) {
          p.j[y][x * ch + c] = step(p.j[y][x * ch + c], p.j[y][(x + 1) * ch + c], p.h[y][x * ch + c]);
        }
      }
    }
    for (int y = 1; y < rows; ++y) {
      for (int i = 0; i < pixels * ch; ++i) p.j[y][i] = step(p.j[y][i], p.j[y - 1][i], p.v[y - 1][i]);
    }
    for (int y = rows - 2; y >= 0; --y) {
      for (int i = 0; i < pixels * ch; ++i) p.j[y][i] = step(p.j[y][i], p.j[y + 1][i], p.v[y][i]);
    }
  }
}

// Stands in for the packing at the head of the chain: row r of the image is written
// by task r, so that the passes depend on it as they do in the filter.
class CopyRows : public zaza::RowOperationBase {
 public:
  CopyRows(const cv::Mat& from, cv::Mat& to)
      : RowOperationBase(static_cast<unsigned>(from.rows), 8, 0), _from(from), _to(to) {}
  void perform(unsigned int row) override { _from.row(static_cast<int>(row)).copyTo(_to.row(static_cast<int>(row))); }
  cv::Mat _from, _to;
};

// A view of rows x cols at an offset inside a larger allocation, so that every reader
// must use the image's own stride.
cv::Mat viewInside(int rows, int cols, int type) {
  cv::Mat whole(rows + 4, cols + 9, type);
  whole.reshape(1).setTo(0);
  return whole(cv::Rect(3, 2, cols, rows));
}

void fill(cv::Mat& m, std::vector<std::vector<int>>& model, uint32_t seed, bool samples) {
  model.assign(static_cast<size_t>(m.rows), {});
  const size_t n = static_cast<size_t>(m.cols) * 8;
  for (int y = 0; y < m.rows; ++y) {
    const std::vector<unsigned char> b = zaza_test::randomBytes(n, seed + static_cast<uint32_t>(y));
    model[y].resize(n);
    for (size_t i = 0; i < n; ++i) {
      if (samples) {
        m.ptr<int16_t>(y)[i] = static_cast<int16_t>(b[i] << 7);
        model[y][i] = b[i] << 7;
      } else {
        m.ptr<uint8_t>(y)[i] = b[i];
        model[y][i] = b[i];
      }
    }
  }
}

void runPasses(cv::Mat& source, cv::Mat& img, cv::Mat& h, cv::Mat& v, int iterations) {
  zaza::OperationPipeline p;
  p.addOperation<CopyRows>(source, img);
  p.addOperation<zaza::RowOpIIRHort>(img, h, 1);
  p.addOperation<zaza::RowOpIIRVertDown>(img, v, 0);
  p.addOperation<zaza::RowOpIIRVertUp>(img, v);
  for (int i = 2; i <= iterations; ++i) {
    p.addOperation<zaza::RowOpSquareAlphaMask>(h, 0);
    p.addOperation<zaza::RowOpIIRHort>(img, h, 1);
    p.addOperation<zaza::RowOpSquareAlphaMask>(v, 0);
    p.addOperation<zaza::RowOpIIRVertDown>(img, v, 1);
    p.addOperation<zaza::RowOpIIRVertUp>(img, v);
  }
  p.run();
}

void expectEqual(const cv::Mat& m, const std::vector<std::vector<int>>& model, bool samples, const char* what) {
  for (int y = 0; y < m.rows; ++y) {
    for (int i = 0; i < m.cols * 8; ++i) {
      const int got = samples ? m.ptr<int16_t>(y)[i] : m.ptr<uint8_t>(y)[i];
      ASSERT_EQ(model[y][i], got) << what << " row " << y << " element " << i;
    }
  }
}

// Odd row counts included: their last row gets the horizontal and the downward pass.
TEST(RecursivePasses, PipelineEqualsThePlainLaw) {
  for (int rows : {1, 2, 3, 12, 13, 277}) {
    for (int iterations : {1, 2}) {
      const int cols = 37;
      Planes model;
      cv::Mat source = viewInside(rows, cols, CV_16SC(8)), img = viewInside(rows, cols, CV_16SC(8));
      cv::Mat h = viewInside(rows, cols - 1, CV_8UC(8)), v = viewInside(rows - 1, cols, CV_8UC(8));
      fill(source, model.j, 100u * rows, true);
      fill(h, model.h, 7u * rows + 1, false);
      fill(v, model.v, 11u * rows + 2, false);
      runPasses(source, img, h, v, iterations);
      plainModel(model, cols, iterations);
      SCOPED_TRACE(testing::Message() << "rows " << rows << ", iterations " << iterations);
      expectEqual(img, model.j, true, "image");
      expectEqual(h, model.h, false, "horizontal weights");
      expectEqual(v, model.v, false, "vertical weights");
    }
  }
}

TEST(RecursivePasses, FlatImageStaysFlatAndOneColumnKeepsItsRows) {
  for (int cols : {1, 16}) {
    const int rows = 20;
    cv::Mat source(rows, cols, CV_16SC(8));
    for (int y = 0; y < rows; ++y) {
      for (int i = 0; i < cols * 8; ++i)
        source.ptr<int16_t>(y)[i] = static_cast<int16_t>(cols == 1 ? 128 * (y + i) : 9000);
    }
    cv::Mat img(rows, cols, CV_16SC(8));
    Planes unused;
    cv::Mat h = viewInside(rows, std::max(cols - 1, 1), CV_8UC(8)), v = viewInside(rows - 1, cols, CV_8UC(8));
    fill(h, unused.h, 3u, false);
    if (cols == 1)
      v.reshape(1).setTo(0);  // no vertical smoothing: only the horizontal passes could act
    else
      fill(v, unused.v, 4u, false);
    runPasses(source, img, h, v, 2);
    EXPECT_EQ(0, cv::norm(img, source, cv::NORM_INF)) << cols;
  }
}

}  // namespace
