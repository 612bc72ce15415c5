// A vector path of the masked average's row kernels against their scalar definitions,
// on random rows of every width 0 to 80 and start offsets 0 to 3, with weights,
// reciprocals and running sums over their whole ranges; the one-pass blend of 1 to 10
// frames also against accumulating frame by frame and normalising. Every buffer holds exactly
// what the row needs, so the address sanitizer sees a read past its end, and the
// outputs carry a guard tail that must stay untouched. Shared by the AVX2 test and
// the AArch64 check of the NEON path; free of OpenCV.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "blending/masked_average_rows.h"

namespace zaza_test {

struct MaskedAverageRowKernels {
  void (*accumulate)(const unsigned char*, const unsigned char*, unsigned int, uint16_t*);
  void (*normalise)(const uint16_t*, const uint16_t*, unsigned int, unsigned char*);
  void (*blend)(const unsigned char* const*, const unsigned char* const*, size_t, unsigned int, const uint16_t*,
                unsigned char*);
};

// `count` values of T in an allocation of exactly offset + count elements.
template <typename T>
struct ExactRow {
  std::unique_ptr<T[]> storage;
  T* data;
  ExactRow(const std::vector<T>& values, unsigned offset)
      : storage(new T[offset + values.size()]), data(storage.get() + offset) {
    for (size_t i = 0; i < values.size(); ++i) data[i] = values[i];
  }
};

inline void expectMaskedAverageRowsEqualTheReference(const MaskedAverageRowKernels& vec) {
  namespace detail = zaza::masked_average_detail;
  std::mt19937 rng(11);
  auto pick = [&rng](unsigned lo, unsigned hi) { return lo + rng() % (hi - lo + 1); };
  for (unsigned n = 0; n <= 80; ++n) {
    for (unsigned offset = 0; offset < 4; ++offset) {
      const unsigned cols = (n + 3) / 4;
      std::vector<unsigned char> src(n), weights(cols);
      std::vector<uint16_t> acc(n + 4), recip(cols);
      for (auto& v : src) v = static_cast<unsigned char>(pick(0, 255));
      for (auto& v : weights) v = static_cast<unsigned char>(pick(0, 3));
      // Running sums up to what nine frames of weight 3 leave.
      for (auto& v : acc) v = static_cast<uint16_t>(pick(0, 27 * 255));
      for (auto& v : recip) v = static_cast<uint16_t>(pick(1057, 10923));
      const ExactRow<unsigned char> s(src, offset), w(weights, 3 - offset);
      const ExactRow<uint16_t> r(recip, offset);
      std::vector<uint16_t> wantAcc(acc), gotAcc(acc);  // 4 guard values after n
      detail::accumulateReference(s.data, w.data, n, wantAcc.data());
      vec.accumulate(s.data, w.data, n, gotAcc.data());
      ASSERT_EQ(gotAcc, wantAcc) << "accumulate, n " << n << " offset " << offset;

      const ExactRow<uint16_t> a(std::vector<uint16_t>(wantAcc.begin(), wantAcc.begin() + n), offset);
      std::vector<unsigned char> want(n + 4, 0x5A), got(want);
      detail::normaliseReference(a.data, r.data, n, want.data());
      vec.normalise(a.data, r.data, n, got.data());
      ASSERT_EQ(got, want) << "normalise, n " << n << " offset " << offset;
    }
  }
}

// Extremes: full sums of ten frames at 255 under the smallest and largest reciprocals.
inline void expectMaskedAverageRowsAtTheExtremes(const MaskedAverageRowKernels& vec) {
  namespace detail = zaza::masked_average_detail;
  const unsigned n = 37;
  for (uint16_t rv : {uint16_t{1057}, uint16_t{3277}, uint16_t{10923}}) {
    std::vector<unsigned char> src(n, 255), weights(10, 3);
    std::vector<uint16_t> want(n, 9 * 3 * 255), got(want), recip(10, rv);
    detail::accumulateReference(src.data(), weights.data(), n, want.data());
    vec.accumulate(src.data(), weights.data(), n, got.data());
    ASSERT_EQ(got, want);
    std::vector<unsigned char> wantBytes(n), gotBytes(n);
    detail::normaliseReference(want.data(), recip.data(), n, wantBytes.data());
    vec.normalise(want.data(), recip.data(), n, gotBytes.data());
    EXPECT_EQ(gotBytes, wantBytes) << rv;
  }
}

// The one-pass blend of 1 to 10 frames, every width 0 to 80 and start offsets 0 to 3,
// on random rows and on rows of 255 under full weights (the largest sums): the bytes of
// its scalar definition and of the frame-by-frame sums normalised.
inline void expectMaskedAverageBlendEqualsTheReference(const MaskedAverageRowKernels& vec) {
  namespace detail = zaza::masked_average_detail;
  std::mt19937 rng(12);
  auto pick = [&rng](unsigned lo, unsigned hi) { return lo + rng() % (hi - lo + 1); };
  for (size_t frames = 1; frames <= 10; ++frames) {
    for (unsigned n = 0; n <= 80; ++n) {
      for (unsigned offset = 0; offset < 4; ++offset) {
        const bool extreme = offset == 3 && n % 8 == 0;
        const unsigned cols = (n + 3) / 4;
        std::vector<ExactRow<unsigned char>> src, weights;
        std::vector<const unsigned char*> srcRows, weightRows;
        for (size_t i = 0; i < frames; ++i) {
          std::vector<unsigned char> s(n), w(cols);
          for (auto& v : s) v = static_cast<unsigned char>(extreme ? 255 : pick(0, 255));
          // The anchor's weight is 3 (its mask is static); the sums stay within the table.
          for (auto& v : w) v = static_cast<unsigned char>(i == 0 || extreme ? 3 : pick(0, 3));
          src.emplace_back(s, (offset + static_cast<unsigned>(i)) % 4);
          weights.emplace_back(w, 3 - offset);
        }
        for (size_t i = 0; i < frames; ++i) {
          srcRows.push_back(src[i].data);
          weightRows.push_back(weights[i].data);
        }
        std::vector<uint16_t> recip(cols);
        for (auto& v : recip) v = static_cast<uint16_t>(extreme ? 1057 : pick(1057, 10923));
        const ExactRow<uint16_t> r(recip, offset);

        std::vector<uint16_t> acc(n, 0);
        for (size_t i = 0; i < frames; ++i) detail::accumulateReference(srcRows[i], weightRows[i], n, acc.data());
        std::vector<unsigned char> twoStep(n + 4, 0x5A), want(twoStep), got(twoStep);
        detail::normaliseReference(acc.data(), r.data, n, twoStep.data());
        detail::blendReference(srcRows.data(), weightRows.data(), frames, n, r.data, want.data());
        ASSERT_EQ(want, twoStep) << "reference, " << frames << " frames, n " << n << " offset " << offset;
        vec.blend(srcRows.data(), weightRows.data(), frames, n, r.data, got.data());
        ASSERT_EQ(got, want) << frames << " frames, n " << n << " offset " << offset;
      }
    }
  }
}

}  // namespace zaza_test
