// A vector path of the link-weight row kernels against their scalar definitions: the
// weights (with their two scratch rows) and the squaring on random rows of every width
// 0 to 80 and a few long ones, at start offsets 0 to 3 and ending at a page end, in
// place and apart; the mask scaling for every mask byte with every capped exponent 0 to
// 32767; every unmasked exponent 0 to 65535 and its saturation. Shared by the AVX2 test
// and the AArch64 check of the NEON path; free of OpenCV.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "denoise/link_weight_rows.h"
#include "denoise/placed_rows.h"
#include "engine/segment_lut.h"
#include "support/guarded_buffer.h"
#include "support/random_bytes.h"

namespace zaza_test {

struct LinkWeightRowKernels {
  void (*weights)(const uint8_t*, unsigned int, uint16_t, uint8_t, const int16_t*, const uint8_t*, const int8_t*,
                  uint8_t*, uint8_t*, uint8_t*);
  void (*square)(uint8_t*, unsigned int);
};

// A table of the weight curve 256 * 2^(-i/256), capped at 255, in segment form.
struct WeightTable {
  unsigned char base[32];
  signed char slope[32];
  WeightTable() {
    unsigned char curve[256];
    for (int i = 0; i < 256; ++i)
      curve[i] = static_cast<unsigned char>(std::fmin(255.0, std::rint(256.0 * std::exp2(-i / 256.0))));
    zaza::buildSegmentLUT(curve, base, slope);
  }
  const int8_t* slopes() const { return reinterpret_cast<const int8_t*>(slope); }
};

// One row through both paths: out apart from grad or in place, the scratch rows and
// the output compared byte for byte, nothing written outside them.
inline void expectWeightRowsAgree(const LinkWeightRowKernels& vec, const WeightTable& table,
                                  const std::vector<uint8_t>& grad, const std::vector<int16_t>* mask, uint16_t c0,
                                  uint8_t c1, bool atPageEnd, unsigned offset, bool inPlace) {
  namespace detail = zaza::link_weight_detail;
  const unsigned n = static_cast<unsigned>(grad.size());
  PlacedRow<uint8_t> gradVec(grad, atPageEnd, offset), gradRef(grad, atPageEnd, offset);
  PlacedRow<int16_t> maskRow(mask ? *mask : std::vector<int16_t>(), atPageEnd, offset);
  const int16_t* m = mask ? maskRow.data() : nullptr;
  GuardedRow eVec(n, offset), fVec(n, offset), oVec(n, offset);
  GuardedRow eRef(n, offset), fRef(n, offset), oRef(n, offset);
  uint8_t* outVec = inPlace ? gradVec.data() : oVec.data();
  uint8_t* outRef = inPlace ? gradRef.data() : oRef.data();
  vec.weights(gradVec.data(), n, c0, c1, m, table.base, table.slopes(), eVec.data(), fVec.data(), outVec);
  detail::linkWeightsReference(gradRef.data(), n, c0, c1, m, table.base, table.slopes(), eRef.data(), fRef.data(),
                               outRef);
  ASSERT_TRUE(eVec.intactExcept(n) && fVec.intactExcept(n) && oVec.intactExcept(inPlace ? 0 : n));
  ASSERT_EQ(0, std::memcmp(eVec.data(), eRef.data(), n)) << "expInt";
  ASSERT_EQ(0, std::memcmp(fVec.data(), fRef.data(), n)) << "expFrac";
  ASSERT_EQ(0, std::memcmp(outVec, outRef, n)) << "weights";
}

inline void expectLinkWeightRowsEqualTheReference(const LinkWeightRowKernels& vec) {
  const WeightTable table;
  uint32_t seed = 3;
  // Coefficient pairs: the filter's own, the cap of c1, and c0 near both saturations.
  const uint16_t c0s[] = {522, 0, 52, 584, 32767, 65535, 1200};
  const uint8_t c1s[] = {255, 0, 52, 146, 255, 255, 7};
  for (int width : checkedRowWidths()) {
    const unsigned n = static_cast<unsigned>(width);
    for (unsigned offset = 0; offset < 4; ++offset) {
      for (int atPageEnd = 0; atPageEnd < 2; ++atPageEnd) {
        SCOPED_TRACE(testing::Message() << "width " << width << " offset " << offset << " page end " << atPageEnd);
        const std::vector<uint8_t> grad = randomBytes(n, seed++);
        const int pick = static_cast<int>(seed % 7);
        // Mask rows of mask bytes * 128, as the filter's ring holds, and of any 16-bit
        // values, which both paths treat alike too.
        std::vector<int16_t> physical(n);
        const std::vector<uint8_t> maskBytes = randomBytes(n, seed++);
        for (unsigned i = 0; i < n; ++i) physical[i] = static_cast<int16_t>(maskBytes[i] << 7);
        const std::vector<int16_t> anyMask = randomWords(n, seed++);
        for (int inPlace = 0; inPlace < 2; ++inPlace) {
          expectWeightRowsAgree(vec, table, grad, nullptr, c0s[pick], c1s[pick], atPageEnd, offset, inPlace);
          expectWeightRowsAgree(vec, table, grad, &physical, c0s[pick], c1s[pick], atPageEnd, offset, inPlace);
        }
        expectWeightRowsAgree(vec, table, grad, &anyMask, c0s[(pick + 3) % 7], c1s[(pick + 3) % 7], atPageEnd, offset,
                              false);

        // The squaring, in place.
        const std::vector<uint8_t> w = randomBytes(n, seed++);
        PlacedRow<uint8_t> sqVec(w, atPageEnd, offset), sqRef(w, atPageEnd, offset);
        vec.square(sqVec.data(), n);
        zaza::link_weight_detail::squareReference(sqRef.data(), n);
        ASSERT_EQ(0, std::memcmp(sqVec.data(), sqRef.data(), n)) << "squaring";
      }
    }
  }

  // Every mask byte with every capped exponent t = c0 + 128 g, c0 in 0 .. 127: one row
  // of 65536 bytes per c0 (mask byte i >> 8, difference i & 255).
  {
    std::vector<uint8_t> grad(65536);
    std::vector<int16_t> mask(65536);
    for (int i = 0; i < 65536; ++i) {
      grad[i] = static_cast<uint8_t>(i & 255);
      mask[i] = static_cast<int16_t>((i >> 8) << 7);
    }
    for (int c0 = 0; c0 < 128; ++c0) {
      SCOPED_TRACE(testing::Message() << "masked, c0 " << c0);
      expectWeightRowsAgree(vec, table, grad, &mask, static_cast<uint16_t>(c0), 128, false, 0, false);
    }
    // Exponents beyond the cap of 32767, up to the 16-bit saturation.
    for (uint16_t c0 : {32767, 32768, 40000, 65535}) {
      expectWeightRowsAgree(vec, table, grad, &mask, c0, 255, true, 1, true);
    }
  }

  // Without a mask: every exponent 0 .. 65535 (c0 = 256k, c1 = 1, every difference), and
  // every c1 with every difference for c0 at both ends and in between.
  {
    std::vector<uint8_t> ramp(256);
    for (int g = 0; g < 256; ++g) ramp[g] = static_cast<uint8_t>(g);
    for (int k = 0; k < 256; ++k) {
      SCOPED_TRACE(testing::Message() << "unmasked, c0 " << 256 * k);
      expectWeightRowsAgree(vec, table, ramp, nullptr, static_cast<uint16_t>(256 * k), 1, false, 0, false);
    }
    for (uint16_t c0 : {0, 1, 255, 510, 522, 32767, 65534, 65535}) {
      for (int c1 = 0; c1 < 256; ++c1) {
        SCOPED_TRACE(testing::Message() << "unmasked, c0 " << c0 << " c1 " << c1);
        expectWeightRowsAgree(vec, table, ramp, nullptr, c0, static_cast<uint8_t>(c1), true, 2, false);
      }
    }
  }

  // The squaring of every weight.
  std::vector<uint8_t> all(256);
  for (int w = 0; w < 256; ++w) all[w] = static_cast<uint8_t>(w);
  std::vector<uint8_t> want = all;
  zaza::link_weight_detail::squareReference(want.data(), 256);
  vec.square(all.data(), 256);
  ASSERT_EQ(want, all);
}

}  // namespace zaza_test
