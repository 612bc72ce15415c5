// The filter's per-row kernels on one thread, each on its vector path (the dispatching
// entry) and on its scalar definition, over the rows of a 1920 x 1080 luma chain: tiles
// of 492 pixels of eight lanes (3936 values), guide rows of 1920 bytes. Reported in
// values per nanosecond (counter per_ns; the console appends "/s" to every rate).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "denoise/layout_rows.h"
#include "denoise/link_weight_rows.h"
#include "denoise/recursive_pass_rows.h"
#include "engine/segment_lut.h"

namespace {

// The 492 pixels are the 480 that BM_WriteBackRow writes per quarter of a 1920 row, plus 6 on
// either side.
constexpr int kPixels = 492;
constexpr int kValues = 8 * kPixels;
constexpr int kGuide = 1920;

// One set of buffers shared by the benchmarks that call rows(). Kernels that update a row in place
// get a private copy of values or neighbour, so those inputs stay the same whatever ran before.
struct Rows {
  std::vector<uint8_t> bytes[8], lanes, guide, guideNext, scratchA, scratchB, out;
  std::vector<int16_t> values, neighbour, mask;
  unsigned char base[32];
  signed char slope[32];
  Rows() : lanes(kValues), guide(kGuide), guideNext(kGuide), scratchA(kValues), scratchB(kValues), out(2 * kValues) {
    // The fixed seed gives the vector and scalar variants the same data in every process, which
    // keeps their figures comparable.
    std::mt19937 rng(5);
    for (auto& b : bytes) {
      b.resize(2 * kPixels);
      for (uint8_t& v : b) v = static_cast<uint8_t>(rng());
    }
    // These bytes, 0 to 63, serve as the input of the link weights and also as the weights of the
    // recursive passes.
    for (uint8_t& v : lanes) v = static_cast<uint8_t>(rng() % 64);
    for (uint8_t& v : guide) v = static_cast<uint8_t>(rng());
    for (uint8_t& v : guideNext) v = static_cast<uint8_t>(rng());
    values.resize(kValues);
    neighbour.resize(kValues);
    mask.resize(kValues);
    // The modulus keeps values within 0 to 32640, which is 255 * 128, the largest result of
    // scaling a byte by 128; it still fits a signed 16-bit integer.
    for (int16_t& v : values) v = static_cast<int16_t>(rng() % 32641);
    for (int16_t& v : neighbour) v = static_cast<int16_t>(rng() % 32641);
    // A random byte shifted left by 7 covers the same range in steps of 128, for example 255 << 7
    // = 32640.
    for (int16_t& v : mask) v = static_cast<int16_t>((rng() & 255) << 7);
    unsigned char curve[256];
    // A falling curve from 255 at i = 0 to 255 - 127 = 128 at i = 255; the integer division gives
    // neighbouring pairs the same value.
    for (int i = 0; i < 256; ++i) curve[i] = static_cast<unsigned char>(255 - i / 2);
    zaza::buildSegmentLUT(curve, base, slope);
  }
};

// The buffers are built on the first call and live until the program ends, so later benchmarks pay
// no setup.
Rows& rows() {
  static Rows r;
  return r;
}

// The library divides a rate counter by the elapsed seconds, and the factor 1e-9 turns that into
// nanoseconds. For example, a million iterations of 3936 values in one second report 3.936.
void perNs(benchmark::State& state, int perCall) {
  state.counters["per_ns"] =
      benchmark::Counter(1e-9 * perCall * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The flag picks the kernel at compile time. Both functions are called through one conditional
// expression, so their signatures must stay compatible.
template <bool kVector>
void BM_LinkWeights(benchmark::State& state) {
  Rows& r = rows();
  // Argument 0 passes a null mask and argument 1 the random one, so both cases are timed.
  const int16_t* mask = state.range(0) ? r.mask.data() : nullptr;
  for (auto _ : state) {
    (kVector ? zaza::lynCalcLinkWeightsPerRow : zaza::link_weight_detail::linkWeightsReference)(
        r.lanes.data(), kValues, 522, 58, mask, r.base, reinterpret_cast<const int8_t*>(r.slope), r.scratchA.data(),
        r.scratchB.data(), r.out.data());
    // The barrier makes the compiler assume that memory is read here, so it cannot drop the
    // kernel's stores as unused.
    benchmark::ClobberMemory();
  }
  perNs(state, kValues);
}
BENCHMARK_TEMPLATE(BM_LinkWeights, true)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_LinkWeights, false)->Arg(0)->Arg(1);

template <bool kVector>
void BM_SquareWeights(benchmark::State& state) {
  // The kernel receives a single buffer and squares it in place, so each iteration continues from
  // the bytes the previous one left.
  Rows& r = rows();
  for (auto _ : state) {
    (kVector ? zaza::lynSquareLinkWeightsPerRow : zaza::link_weight_detail::squareReference)(r.scratchA.data(),
                                                                                             kValues);
    benchmark::ClobberMemory();
  }
  perNs(state, kValues);
}
BENCHMARK_TEMPLATE(BM_SquareWeights, true);
BENCHMARK_TEMPLATE(BM_SquareWeights, false);

template <bool kVector>
void BM_HorizontalPasses(benchmark::State& state) {
  Rows& r = rows();
  // The copy is made outside the loop and not refreshed: the pass filters its own earlier output
  // again, which keeps copying out of the timing.
  std::vector<int16_t> row = r.values;
  for (auto _ : state) {
    (kVector ? zaza::lynIIRHorizontalPerRow : zaza::recursive_pass_detail::horizontalReference)(
        row.data(), r.lanes.data(), kPixels, 8);
    benchmark::ClobberMemory();
  }
  perNs(state, kValues);
}
BENCHMARK_TEMPLATE(BM_HorizontalPasses, true);
BENCHMARK_TEMPLATE(BM_HorizontalPasses, false);

// Both rows of a task side by side (values counted for both).
template <bool kVector>
void BM_HorizontalPassesTwoRows(benchmark::State& state) {
  Rows& r = rows();
  std::vector<int16_t> row0 = r.values, row1 = r.neighbour;
  for (auto _ : state) {
    (kVector ? zaza::lynIIRHorizontal2RowsPerRow : zaza::recursive_pass_detail::horizontal2RowsReference)(
        row0.data(), r.lanes.data(), row1.data(), r.scratchA.data(), kPixels, 8);
    benchmark::ClobberMemory();
  }
  perNs(state, 2 * kValues);
}
BENCHMARK_TEMPLATE(BM_HorizontalPassesTwoRows, true);
BENCHMARK_TEMPLATE(BM_HorizontalPassesTwoRows, false);

template <bool kVector>
void BM_VerticalStep(benchmark::State& state) {
  Rows& r = rows();
  std::vector<int16_t> row = r.values;
  for (auto _ : state) {
    // A branch replaces the conditional expression here because the vector entry has two further
    // optional parameters, used in BM_UpwardPass, and default arguments are lost when a function
    // is chosen that way.
    if (kVector) {
      zaza::lynIIRTowardsRowPerRow(row.data(), r.neighbour.data(), r.lanes.data(), kValues);
    } else {
      zaza::recursive_pass_detail::towardsRowReference(row.data(), r.neighbour.data(), r.lanes.data(), kValues);
    }
    benchmark::ClobberMemory();
  }
  perNs(state, kValues);
}
BENCHMARK_TEMPLATE(BM_VerticalStep, true);
BENCHMARK_TEMPLATE(BM_VerticalStep, false);

// A whole upward pass over the 8-lane image and vertical weights of a 12 MP luma chain
// (24 MiB and 12 MiB, beyond the caches), each row's step with or without the next
// step's rows fetched ahead (ahead:0/1), side by side.
void BM_UpwardPass(benchmark::State& state) {
  const bool ahead = state.range(0) != 0;
  const int rows = 1478, n = 8 * 1006;
  // The static buffers are filled once and shared by both arguments, so neither variant's time
  // includes allocation or first page faults.
  static std::vector<int16_t> img;
  static std::vector<uint8_t> weights;
  if (img.empty()) {
    img.resize(static_cast<size_t>(rows) * n);
    weights.resize(img.size());
    for (size_t i = 0; i < img.size(); ++i) {
      // The product modulo 32641 keeps the samples within 0 to 32640, the range used in Rows,
      // without a random generator.
      img[i] = static_cast<int16_t>((i * 7919) % 32641);
      weights[i] = static_cast<uint8_t>(i * 31);
    }
  }
  for (auto _ : state) {
    // The last row has no row below it, so the pass starts at rows - 2 and makes 1477 steps. It
    // must go upwards, since each step reads the row below after that row has been updated.
    for (int y = rows - 2; y >= 0; --y) {
      int16_t* row = img.data() + static_cast<size_t>(y) * n;
      const uint8_t* w = weights.data() + static_cast<size_t>(y) * n;
      // At y = 0 there is no row above, and row - n would point before the buffer, so null
      // pointers are passed instead.
      const bool next = ahead && y > 0;
      zaza::lynIIRTowardsRowPerRow(row, row + n, w, n, next ? row - n : nullptr, next ? w - n : nullptr);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_UpwardPass)->ArgName("ahead")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Packing: eight tile rows interleaved, then widened.
template <bool kVector>
void BM_PackRow(benchmark::State& state) {
  Rows& r = rows();
  std::vector<int16_t> packed(kValues);
  for (auto _ : state) {
    const auto& b = r.bytes;
    if (kVector) {
      // Eight rows of 492 bytes become 3936 interleaved bytes in out, exactly the kValues that the
      // widening then reads; the two calls cannot be swapped.
      zaza::lynInterleave8ChPerRow(b[0].data(), b[1].data(), b[2].data(), b[3].data(), b[4].data(), b[5].data(),
                                   b[6].data(), b[7].data(), kPixels, r.out.data());
      zaza::lynWidenBy128PerRow(r.out.data(), kValues, packed.data());
    } else {
      zaza::layout_detail::interleave8Reference(b[0].data(), b[1].data(), b[2].data(), b[3].data(), b[4].data(),
                                                b[5].data(), b[6].data(), b[7].data(), kPixels, r.out.data());
      zaza::layout_detail::widenBy128Reference(r.out.data(), kValues, packed.data());
    }
    benchmark::ClobberMemory();
  }
  perNs(state, kValues);
}
BENCHMARK_TEMPLATE(BM_PackRow, true);
BENCHMARK_TEMPLATE(BM_PackRow, false);

// Write-back: the rounding narrow, then the cores of both tile rows.
template <bool kVector>
void BM_WriteBackRow(benchmark::State& state) {
  Rows& r = rows();
  std::vector<uint8_t> plane(2 * kGuide);
  // Four destinations q apart fill one plane row exactly: 4 * 480 = 1920.
  const int q = 480, o = 6, e = 0;
  for (auto _ : state) {
    uint8_t* top = plane.data();
    uint8_t* bottom = plane.data() + kGuide;
    if (kVector) {
      // The narrowing must come first, as both deinterleaving calls read the bytes it leaves in
      // out.
      zaza::lynNarrowBy128PerRow(r.values.data(), kValues, r.out.data());
      // The template argument is the first of four lanes: 0 sends lanes 0 to 3 to the top row, 4
      // sends lanes 4 to 7 to the bottom one. The scalar definition takes it as an ordinary
      // argument.
      zaza::lynDeinterleave8ChRowPerRow<0>(r.out.data(), q, o, e, top, top + q, top + 2 * q, top + 3 * q);
      zaza::lynDeinterleave8ChRowPerRow<4>(r.out.data(), q, o, e, bottom, bottom + q, bottom + 2 * q, bottom + 3 * q);
    } else {
      zaza::layout_detail::narrowBy128Reference(r.values.data(), kValues, r.out.data());
      zaza::layout_detail::deinterleave8Reference(r.out.data(), 0, q, o, e, top, top + q, top + 2 * q, top + 3 * q);
      zaza::layout_detail::deinterleave8Reference(r.out.data(), 4, q, o, e, bottom, bottom + q, bottom + 2 * q,
                                                  bottom + 3 * q);
    }
    benchmark::ClobberMemory();
  }
  perNs(state, kValues);
}
BENCHMARK_TEMPLATE(BM_WriteBackRow, true);
BENCHMARK_TEMPLATE(BM_WriteBackRow, false);

// Guide differences of one tile row pair: vertical (two rows) and horizontal (in place).
template <bool kVector>
void BM_GuideDifferences(benchmark::State& state) {
  Rows& r = rows();
  std::vector<uint8_t> d(kGuide);
  for (auto _ : state) {
    if (kVector) {
      // Both differences go to the same buffer, the second overwriting the first; only their cost
      // matters, and perNs counts kGuide values for each.
      zaza::lynAbsDiffPerRow(r.guide.data(), r.guideNext.data(), kGuide, d.data());
      zaza::lynAbsImageGradientX(r.guide.data(), kGuide, d.data());
    } else {
      zaza::layout_detail::absDiffReference(r.guide.data(), r.guideNext.data(), kGuide, d.data());
      zaza::layout_detail::absGradientXReference(r.guide.data(), kGuide, d.data());
    }
    benchmark::ClobberMemory();
  }
  perNs(state, 2 * kGuide);
}
BENCHMARK_TEMPLATE(BM_GuideDifferences, true);
BENCHMARK_TEMPLATE(BM_GuideDifferences, false);

// The chroma gradients' resampling: even samples, duplicated into pairs, and the
// interleaving of four pair rows.
template <bool kVector>
void BM_ChromaGradientRow(benchmark::State& state) {
  Rows& r = rows();
  // Half of the 1920 guide bytes are even samples, so n is 960 and the duplicated pairs fill 1920
  // bytes again.
  const int n = kGuide / 2;
  std::vector<uint8_t> even(n), pairs(2 * n);
  for (auto _ : state) {
    if (kVector) {
      zaza::lynTakeEvenPerRow(r.guide.data(), n, even.data());
      zaza::lynDuplicateToPairsPerRow(even.data(), n, pairs.data());
      // One buffer stands in for all four pair rows, at offsets 0 and 460. Taking 486 as pairs,
      // the furthest read ends at 460 + 972 = 1432, within the 1920 bytes.
      zaza::lynInterleave4PairsPerRow(pairs.data(), pairs.data() + 460, pairs.data(), pairs.data() + 460, 486,
                                      r.out.data());
    } else {
      zaza::layout_detail::takeEvenReference(r.guide.data(), n, even.data());
      zaza::layout_detail::duplicateToPairsReference(even.data(), n, pairs.data());
      zaza::layout_detail::interleave4PairsReference(pairs.data(), pairs.data() + 460, pairs.data(), pairs.data() + 460,
                                                     486, r.out.data());
    }
    benchmark::ClobberMemory();
  }
  // The rate counts the 960 even samples once, although three kernels handle them.
  perNs(state, n);
}
BENCHMARK_TEMPLATE(BM_ChromaGradientRow, true);
BENCHMARK_TEMPLATE(BM_ChromaGradientRow, false);

}  // namespace
