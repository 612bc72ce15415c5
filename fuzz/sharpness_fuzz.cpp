// Fuzzes the sharpness entry: bursts of 0 to 12 frames (now and then up to 300 tiny
// ones), any extent and stride, frames sharing their planes, and output arrays apart
// from the input arrays or the same arrays.
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_instance.h"
#include "fuzz_scene.h"
#include "host_memory.h"
#include "interface/context.h"
#include "orvix_zaza_t4.h"

using namespace zaza_fuzz;

namespace {

// The chroma planes are only reordered, never read: tags that fault if they were.
uint8_t* chromaTag(uint32_t i) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(0x10000 + 16 * i)); }
uint8_t* const kUntouched = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(0x7e57));

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  FuzzInstance instance;
  const bool nullHandle = in.chance(4);
  const bool configured = !in.chance(8);
  if (configured) Mfnrjmf9K6K5NQ(instance.handle(), false, 0, 0, 0.5f, 0.5f, 1.0f, 1.0f);

  const bool many = in.chance(16);
  const uint32_t n = many ? in.range(13, 300) : in.range(0, 12);
  uint32_t width = in.extent();
  uint32_t height = in.extent();
  if (many) {
    width %= 41;
    height %= 41;
  }
  const PlaneShape shape = lumaShape(in, width, height);

  HostMemory memory;
  std::vector<int> planes;
  for (uint32_t i = 0; i < n; ++i) planes.push_back(memory.addChosen(in, shape, planes));
  memory.allocate();
  FuzzScene scene(in, static_cast<int>(height), static_cast<int>(width));
  bool wellFormed = true;
  bool allShared = n > 0;
  for (uint32_t i = 0; i < n; ++i) {
    const int id = planes[i];
    if (!memory.usable(id)) {
      wellFormed = false;
      continue;
    }
    if (memory.data(id) != memory.data(planes[0])) allShared = false;
    if (shape.bytes() == 0) continue;
    cv::Mat luma = memory.view(id, CV_8UC1);
    scene.drawLuma(in, luma);
  }

  std::vector<uint8_t*> yIn, vuIn;
  for (uint32_t i = 0; i < n; ++i) {
    yIn.push_back(memory.data(planes[i]));
    vuIn.push_back(chromaTag(i));
  }
  std::vector<uint8_t*> yArg = yIn, vuArg = vuIn;
  const bool inPlace = in.flag();
  std::vector<uint8_t*> yOutSeparate(n, kUntouched), vuOutSeparate(n, kUntouched);
  uint8_t** yOut = inPlace ? yArg.data() : yOutSeparate.data();
  uint8_t** vuOut = inPlace ? vuArg.data() : vuOutSeparate.data();

  zaza::ZazaContext& ctx = *zaza::contextFromHandle(instance.handle());
  const uint32_t divisorBefore = ctx.nSharpestFramesSelected;
  const uint32_t kept =
      EstimateSharpnessScoreAndSortAnchorToFirst(nullHandle ? nullptr : instance.handle(), yArg.data(), vuArg.data(),
                                                 shape.stride, in.u32(), width, height, n, yOut, vuOut);

  ZAZA_FUZZ_CHECK(kept <= n, "kept %u of %u frames", kept, n);
  if (nullHandle) {
    ZAZA_FUZZ_CHECK(kept == 0, "a null handle kept %u frames", kept);
    return 0;
  }
  if (wellFormed && n > 0) ZAZA_FUZZ_CHECK(kept >= 1, "a well-formed burst of %u frames kept none", n);
  // Frames of one and the same plane score alike, so all of them stay.
  if (wellFormed && allShared) ZAZA_FUZZ_CHECK(kept == n, "%u frames of one plane, %u kept", n, kept);
  // The count becomes the divisor; a refused burst (nothing kept) leaves it alone.
  const uint32_t divisor = (kept > 0 || n == 0) ? kept : divisorBefore;
  ZAZA_FUZZ_CHECK(ctx.nSharpestFramesSelected == divisor, "divisor %u after keeping %u of %u",
                  ctx.nSharpestFramesSelected, kept, n);

  // The kept frames: distinct input frames, each luma pointer with its own chroma.
  std::vector<bool> seen(n, false);
  for (uint32_t k = 0; k < kept; ++k) {
    const uintptr_t tag = reinterpret_cast<uintptr_t>(vuOut[k]);
    ZAZA_FUZZ_CHECK(tag >= 0x10000 && (tag - 0x10000) % 16 == 0 && (tag - 0x10000) / 16 < n,
                    "output %u is no input chroma plane", k);
    const uint32_t index = static_cast<uint32_t>((tag - 0x10000) / 16);
    ZAZA_FUZZ_CHECK(!seen[index], "frame %u kept twice", index);
    seen[index] = true;
    ZAZA_FUZZ_CHECK(yOut[k] == yIn[index], "output %u: luma of another frame than its chroma", k);
  }
  for (uint32_t k = kept; k < n; ++k) {
    ZAZA_FUZZ_CHECK(yOut[k] == (inPlace ? yIn[k] : kUntouched) && vuOut[k] == (inPlace ? vuIn[k] : kUntouched),
                    "output entry %u beyond the %u kept was written", k, kept);
  }
  return 0;
}
