/*
 * fuzzProcessCall turns the input into a Burst whose planes are ids into a HostMemory, maps and
 * draws them, snapshots their bytes and runs the process entry through callProcess. The returned
 * status is checked first, then the results, the row padding and the inputs against the snapshot.
 * When no planes share a buffer, the call is sometimes repeated from the restored state and
 * compared. Planes must be added before allocation, and drawing must end before the snapshot.
 */
#include "process_call.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_scene.h"
#include "host_memory.h"
#include "interface/context.h"

namespace zaza_fuzz {
namespace {

constexpr uint8_t kFill = 0xa5;
constexpr uint32_t kMaxFrames = 12;
// Results starts from these values, which the checks after a successful call reject: -5 is not
// even, 777 is above 1, and the count exceeds any possible burst. A result that was never written
// is thus noticed.
const ZazaRect kRectSentinel{-5, -5, -5, -5};
constexpr float kConfidenceSentinel = 777.0f;
constexpr uint32_t kCountSentinel = 0xdeadbeefu;

// A frame's valid rectangle: the whole frame, inside it, reaching out of it, empty or
// negative, or near the ends of the 32-bit range.
ZazaRect pickRect(FuzzInput& in, uint32_t width, uint32_t height) {
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  ZazaRect r{0, 0, w, h};
  switch (in.byte() & 7) {
    case 0:
    case 1:
      break;
    case 2:
    case 3:
      r.x = static_cast<int32_t>(in.range(0, width / 4));
      r.y = static_cast<int32_t>(in.range(0, height / 4));
      // With a width of 100, up to 25 columns go on the left and up to 25 on the right, so at
      // least 50 remain.
      r.width = w - r.x - static_cast<int32_t>(in.range(0, width / 4));
      r.height = h - r.y - static_cast<int32_t>(in.range(0, height / 4));
      break;
    case 4:
      r.x = -static_cast<int32_t>(in.range(0, 64));
      r.y = -static_cast<int32_t>(in.range(0, 64));
      r.width = w + static_cast<int32_t>(in.range(0, 128));
      r.height = h + static_cast<int32_t>(in.range(0, 128));
      break;
    case 5:
      r.x = static_cast<int32_t>(in.range(0, width));
      r.y = static_cast<int32_t>(in.range(0, height));
      // The cast comes before the subtraction, so the size runs from -2 to 1 and does not wrap as
      // an unsigned number.
      r.width = static_cast<int32_t>(in.range(0, 3)) - 2;
      r.height = static_cast<int32_t>(in.range(0, 3)) - 2;
      break;
    case 6:
      r.x = in.anyInt();
      r.y = in.anyInt();
      // Any positive x makes x + width exceed the 32-bit range, as in 1 + 2147483647.
      r.width = std::numeric_limits<int32_t>::max();
      r.height = std::numeric_limits<int32_t>::max();
      break;
    default:
      r.x = in.anyInt();
      r.y = in.anyInt();
      r.width = in.anyInt();
      r.height = in.anyInt();
      break;
  }
  return r;
}

std::vector<uint8_t> bytesOf(const HostMemory& m, int id) {
  const uint8_t* d = m.data(id);
  // A null plane gives an empty vector, just as an empty plane does, and restore skips both. The
  // copy includes the padding between rows.
  return d == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(d, d + m.shape(id).bytes());
}

void restore(const HostMemory& m, int id, const std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) std::memcpy(m.data(id), bytes.data(), bytes.size());
}

// The entry takes one stride per kind of plane for the whole burst, so strides are kept here once
// and not per frame. rects holds at least the anchor's entry, even when n is 0.
struct Burst {
  uint32_t n = 0, width = 0, height = 0;
  uint32_t srcStrideY = 0, srcStrideVU = 0, dstStrideY = 0, dstStrideVU = 0;
  std::vector<int> framesY, framesVU;
  int outY = -1, outVU = -1;
  std::vector<ZazaRect> rects;
};

struct Results {
  ZazaRect goodRoi = kRectSentinel;
  float blendConfidence = kConfidenceSentinel;
  uint32_t nFramesBlended = kCountSentinel;
};

// nullResult names the result pointer to pass as null: 1 the region, 2 the confidence, 3 the
// count, and 0 none of them.
uint32_t callProcess(ZazaHandle handle, const HostMemory& m, const Burst& b, Results& r, bool nullRects,
                     int nullResult) {
  std::vector<uint8_t*> y, vu;
  for (uint32_t i = 0; i < b.n; ++i) {
    y.push_back(m.data(b.framesY[i]));
    vu.push_back(m.data(b.framesVU[i]));
  }
  return MfnryPGmb6U2bt(handle, y.data(), vu.data(), b.n, b.srcStrideY, b.srcStrideVU, b.width, b.height,
                        m.data(b.outY), m.data(b.outVU), b.dstStrideY, b.dstStrideVU,
                        nullRects ? nullptr : b.rects.data(), 0x1313, nullResult == 1 ? nullptr : &r.goodRoi,
                        nullResult == 2 ? nullptr : &r.blendConfidence, nullResult == 3 ? nullptr : &r.nFramesBlended);
}

}  // namespace

void fuzzProcessCall(FuzzInput& in, ZazaHandle handle) {
  const bool nullHandle = in.chance(4);
  Burst b;
  b.n = in.chance(4) ? 0 : in.range(1, kMaxFrames);
  b.width = in.extent();
  b.height = in.extent();
  b.srcStrideY = pickStride(in, b.width, b.height);
  b.srcStrideVU = pickStride(in, 2ull * (b.width / 2), b.height / 2);
  b.dstStrideY = pickStride(in, b.width, b.height);
  b.dstStrideVU = pickStride(in, 2ull * (b.width / 2), b.height / 2);

  HostMemory memory;
  std::vector<int> planes;
  // Each addChosen call adds exactly one plane, and its id is appended to planes at once, so an id
  // is also its index in planes and in the snapshots below. The outputs come last and can
  // therefore alias any input.
  for (uint32_t i = 0; i < b.n; ++i) {
    b.framesY.push_back(memory.addChosen(in, lumaShape(b.width, b.height, b.srcStrideY), planes));
    planes.push_back(b.framesY.back());
    b.framesVU.push_back(memory.addChosen(in, chromaShape(b.width, b.height, b.srcStrideVU), planes));
    planes.push_back(b.framesVU.back());
  }
  b.outY = memory.addChosen(in, lumaShape(b.width, b.height, b.dstStrideY), planes);
  planes.push_back(b.outY);
  b.outVU = memory.addChosen(in, chromaShape(b.width, b.height, b.dstStrideVU), planes);
  planes.push_back(b.outVU);
  memory.allocate(kFill);

  // The anchor's rectangle is never read: garbage there must not matter.
  b.rects.push_back(ZazaRect{in.anyInt(), in.anyInt(), in.anyInt(), in.anyInt()});
  for (uint32_t i = 1; i < b.n; ++i) b.rects.push_back(pickRect(in, b.width, b.height));
  const bool nullRects = b.n >= 2 && in.chance(3);
  // A result passed as null keeps its sentinel, so a call that still returned ZAZA_OK would fail
  // the range checks below.
  const int nullResult = in.chance(6) ? 1 + in.byte() % 3 : 0;

  FuzzScene scene(in, static_cast<int>(b.height), static_cast<int>(b.width));
  for (uint32_t i = 0; i < b.n; ++i) {
    // A plane the library refuses is drawn into scratch, so that the frame's chroma
    // still has a luma to follow.
    cv::Mat luma(static_cast<int>(b.height), static_cast<int>(b.width), CV_8UC1);
    const int y = b.framesY[i], vu = b.framesVU[i];
    // Assigning the view replaces the scratch matrix with a header over host memory, and drawLuma
    // then writes straight into the plane.
    if (memory.usable(y) && memory.shape(y).bytes() > 0) luma = memory.view(y, CV_8UC1);
    scene.drawLuma(in, luma);
    if (memory.usable(vu) && memory.shape(vu).bytes() > 0) {
      cv::Mat chroma = memory.view(vu, CV_8UC2);
      scene.drawChroma(chroma);
    }
  }

  // Only bursts that meet all these conditions must succeed; for the others any status from the
  // header is accepted.
  bool wellFormed = b.n >= 1 && b.width > 0 && b.height > 0 && !nullRects && nullResult == 0;
  bool apart = true;
  for (int id : planes) {
    wellFormed = wellFormed && memory.usable(id);
    apart = apart && memory.alone(id);
  }
  std::vector<std::vector<uint8_t>> before;
  // Taken after all drawing, because a later frame may have overwritten an earlier one in a shared
  // buffer.
  for (int id : planes) before.push_back(bytesOf(memory, id));

  float& confidence = zaza::contextFromHandle(handle)->transform_confidence;
  // Saved before the call so that the repeated call can start from the same value.
  const float confidenceBefore = confidence;
  Results r;
  const uint32_t status = callProcess(nullHandle ? nullptr : handle, memory, b, r, nullRects, nullResult);

  ZAZA_FUZZ_CHECK(isHeaderStatus(status), "status %#x is not in the header", status);
  if (nullHandle) {
    ZAZA_FUZZ_CHECK(status == ZAZA_ERR_INVALID_HANDLE, "null handle: status %#x", status);
    return;
  }
  if (wellFormed) {
    ZAZA_FUZZ_CHECK(status == ZAZA_OK, "well-formed burst of %u frames %ux%u: status %#x", b.n, b.width, b.height,
                    status);
  }
  if (status != ZAZA_OK) return;

  const ZazaRect& g = r.goodRoi;
  ZAZA_FUZZ_CHECK(insideFrame(g, b.width, b.height), "good region (%d, %d, %d, %d) outside the %ux%u frame", g.x, g.y,
                  g.width, g.height, b.width, b.height);
  // Chroma has half the resolution, so an odd edge would cut through a V,U pair.
  ZAZA_FUZZ_CHECK(g.x % 2 == 0 && g.y % 2 == 0 && g.width % 2 == 0 && g.height % 2 == 0,
                  "good region (%d, %d, %d, %d) not even", g.x, g.y, g.width, g.height);
  // The host's confidence is a mean over the registered frames of values in [0, 1]
  // (a single frame: 1); at most the registered frames the averaging takes (nine) are
  // blended (a single frame: itself).
  ZAZA_FUZZ_CHECK(std::isfinite(r.blendConfidence) && r.blendConfidence >= 0.0f && r.blendConfidence <= 1.00001f,
                  "blend confidence %g", static_cast<double>(r.blendConfidence));
  // A burst of 5 allows 4 blended frames, and one of 12 allows min(12, 10) - 1 = 9.
  const uint32_t maxBlended = b.n >= 2 ? std::min(b.n, 10u) - 1 : 1;
  ZAZA_FUZZ_CHECK(r.nFramesBlended <= maxBlended, "%u frames blended of a burst of %u", r.nFramesBlended, b.n);
  for (int id : {b.outY, b.outVU}) {
    // In a shared buffer the padding may be another plane's pixels, which the call can rightly
    // write.
    if (memory.alone(id)) ZAZA_FUZZ_CHECK(memory.paddingHolds(id, kFill), "an output plane's row padding was written");
  }
  // The inputs stay as they were, except the second frame, which may receive the
  // spatially denoised anchor.
  for (uint32_t i = 0; i < b.n; ++i) {
    if (i == 1) continue;
    for (int id : {b.framesY[i], b.framesVU[i]}) {
      const size_t k = static_cast<size_t>(id);
      // An input that shares its buffer may change through an output, so only planes with their
      // own buffer are compared.
      if (memory.alone(id)) ZAZA_FUZZ_CHECK(bytesOf(memory, id) == before[k], "input plane of frame %u written", i);
    }
  }

  if (apart && in.chance(32)) {
    // The same call again, on the same inputs and the same registration confidence,
    // gives the same bytes and results.
    confidence = confidenceBefore;
    std::vector<std::vector<uint8_t>> first;
    for (size_t k = 0; k < planes.size(); ++k) {
      first.push_back(bytesOf(memory, planes[k]));
      // The outputs are restored too, so bytes that the call leaves alone compare equal, and a
      // second call that writes nothing does not pass on the first one's pixels.
      restore(memory, planes[k], before[k]);
    }
    Results again;
    ZAZA_FUZZ_CHECK(callProcess(handle, memory, b, again, false, 0) == ZAZA_OK, "the repeated call failed");
    ZAZA_FUZZ_CHECK(sameRect(again.goodRoi, r.goodRoi) && again.nFramesBlended == r.nFramesBlended &&
                        std::memcmp(&again.blendConfidence, &r.blendConfidence, sizeof(float)) == 0,
                    "the repeated call gave other results");
    for (size_t k = 0; k < planes.size(); ++k) {
      ZAZA_FUZZ_CHECK(bytesOf(memory, planes[k]) == first[k], "the repeated call gave other bytes");
    }
  }
}

}  // namespace zaza_fuzz
