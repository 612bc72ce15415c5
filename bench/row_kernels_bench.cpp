// Throughput of the segment lookup kernel (vector and one-at-a-time paths) and of the
// exported row kernels over one 4000-pixel row, reported in pixels per nanosecond
// (counter px_per_ns; the console appends "/s" to every rate counter).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/segment_lut.h"
#include "orvix_zaza_t4.h"

namespace {

constexpr uint32_t kWidth = 4000;

// Inputs and output shared by the kernel benchmarks; each one builds its own Row before its timed
// loop, so setup is not measured.
struct Row {
  std::vector<uint8_t> a, b, params, selectors, tables, dst;
  unsigned char base[32];
  signed char slope[32];

  // Params and selectors hold one byte per 8 pixels, 500 for the row, so kWidth should stay a
  // multiple of 8. The tables are four blocks of 64 bytes.
  Row() : a(kWidth), b(kWidth), params(kWidth / 8), selectors(kWidth / 8), tables(64 * 4), dst(kWidth) {
    // The fixed seed gives every benchmark the same bytes, which keeps their rates comparable.
    std::mt19937 rng(1);
    for (uint8_t& v : a) v = static_cast<uint8_t>(rng());
    for (uint8_t& v : b) v = static_cast<uint8_t>(rng());
    for (uint8_t& v : params) v = static_cast<uint8_t>(rng());
    // Keeps each selector within 0 to 3, the four tables built below.
    for (uint8_t& v : selectors) v = static_cast<uint8_t>(rng() % 4);
    unsigned char curve[256];
    for (int i = 0; i < 256; ++i) curve[i] = static_cast<unsigned char>(255 - i);
    zaza::buildSegmentLUT(curve, base, slope);
    for (int t = 0; t < 4; ++t) {
      // Each block is 32 base bytes followed by 32 signed slopes: table 2 has its bases at byte
      // 128 and its slopes at 160. The four blocks hold the same curve.
      zaza::buildSegmentLUT(curve, tables.data() + 64 * t, reinterpret_cast<signed char*>(tables.data() + 64 * t + 32));
    }
  }
};

void setPixelsPerNs(benchmark::State& state) {
  // kIsRate divides by elapsed seconds, and the 1e-9 turns that into nanoseconds: 4000 pixels in
  // 500 ns give 4e-6 / 5e-7 = 8.
  state.counters["px_per_ns"] = benchmark::Counter(
      1e-9 * static_cast<double>(kWidth) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LUT8ApproxPerRow(benchmark::State& state) {
  Row r;
  for (auto _ : state) {
    zaza::lynLUT8ApproxPerRow(r.a.data(), kWidth, r.base, r.slope, r.dst.data());
    // Makes the compiler treat the writes to dst as observed, so they cannot be dropped as unused.
    benchmark::ClobberMemory();
  }
  setPixelsPerNs(state);
}
BENCHMARK(BM_LUT8ApproxPerRow);

void BM_LUT8ApproxPerRowScalar(benchmark::State& state) {
  Row r;
  for (auto _ : state) {
    zaza::lynLUT8ApproxPerRowScalar(r.a.data(), kWidth, r.base, r.slope, r.dst.data());
    benchmark::ClobberMemory();
  }
  setPixelsPerNs(state);
}
BENCHMARK(BM_LUT8ApproxPerRowScalar);

void BM_LUT8Approx2DEighthPerRow(benchmark::State& state) {
  Row r;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        lynLUT8Approx2DEighthPerRow_asm(r.a.data(), kWidth, r.selectors.data(), r.tables.data(), r.dst.data()));
    benchmark::ClobberMemory();
  }
  setPixelsPerNs(state);
}
BENCHMARK(BM_LUT8Approx2DEighthPerRow);

void BM_AlphaBlendEighthPerRow(benchmark::State& state) {
  Row r;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        lynAlphaBlendEighthPerRow_asm(r.a.data(), r.b.data(), kWidth, r.params.data(), r.dst.data()));
    benchmark::ClobberMemory();
  }
  setPixelsPerNs(state);
}
BENCHMARK(BM_AlphaBlendEighthPerRow);

void BM_AddConstant(benchmark::State& state) {
  Row r;
  for (auto _ : state) {
    benchmark::DoNotOptimize(addConstant_kpa(r.a.data(), r.b.data(), kWidth, r.params.data(), r.dst.data()));
    benchmark::ClobberMemory();
  }
  setPixelsPerNs(state);
}
BENCHMARK(BM_AddConstant);

void BM_ChromaBoostEighthPerRow(benchmark::State& state) {
  Row r;
  // The random bytes are reread as signed, so gains of both signs occur: 200 becomes -56.
  const int8_t* gain = reinterpret_cast<const int8_t*>(r.params.data());
  for (auto _ : state) {
    benchmark::DoNotOptimize(lynChromaBoostEighthPerRow_asm(r.a.data(), kWidth, gain, r.dst.data()));
    benchmark::ClobberMemory();
  }
  setPixelsPerNs(state);
}
BENCHMARK(BM_ChromaBoostEighthPerRow);

}  // namespace
