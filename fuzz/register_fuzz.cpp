// Fuzzes the register entry: one frame of any extent from 0 to 700, every plane with
// its own stride (0, the row, above or below it, large), planes sharing buffers with
// each other (the destination over the frame, the anchor as the frame, chroma inside
// luma), both registration settings, and contents from hopeless to well aligned.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_instance.h"
#include "fuzz_scene.h"
#include "host_memory.h"
#include "orvix_zaza_t4.h"

using namespace zaza_fuzz;

namespace {

constexpr uint8_t kFill = 0xa5;
// No frame contains this rectangle, so it shows whether the entry wrote its result: it must
// survive a failed call and be replaced by a successful one.
const ZazaRect kSentinel{-7, -7, -7, -7};

// The planes are ids into a HostMemory, -1 until added. Strides are not kept here, because each
// plane has its own in its shape.
struct RegisterCall {
  uint32_t width = 0, height = 0;
  int anchorY = -1, frameY = -1, frameVU = -1, dstY = -1, dstVU = -1;
};

uint32_t callRegister(const FuzzInstance& instance, bool nullHandle, const HostMemory& m, const RegisterCall& c,
                      ZazaRect* rect) {
  // The null handle is substituted only for this call, so the instance itself stays alive and is
  // destroyed as usual.
  return MfnriKtXNRGAUM(nullHandle ? nullptr : instance.handle(), m.data(c.anchorY), 0x1111, m.shape(c.anchorY).stride,
                        0x2222, m.data(c.frameY), m.data(c.frameVU), m.shape(c.frameY).stride,
                        m.shape(c.frameVU).stride, c.width, c.height, m.data(c.dstY), m.data(c.dstVU),
                        m.shape(c.dstY).stride, m.shape(c.dstVU).stride, 0x3333, rect);
}

std::vector<uint8_t> planeBytes(const HostMemory& m, int id) {
  const uint8_t* d = m.data(id);
  const uint64_t n = m.shape(id).bytes();
  // The copy runs from the first pixel to the last, including the padding between rows; null and
  // empty planes both give an empty vector.
  return d == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(d, d + n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  FuzzInstance instance;
  const bool nullHandle = in.chance(4);
  const int32_t desc = static_cast<int32_t>(in.byte() % 3);
  const int32_t mode = static_cast<int32_t>(in.byte() % 3);
  // desc and mode are read in statements of their own because C++ leaves the evaluation order of
  // arguments open. With a single read inside the call, an input means the same under every
  // compiler.
  Mfnrjmf9K6K5NQ(instance.handle(), in.flag(), desc, mode, 0.5f, 0.5f, 1.0f, 1.0f);

  RegisterCall c;
  c.width = in.extent();
  c.height = in.extent();
  HostMemory memory;
  std::vector<int> planes;
  // The anchor meets an empty candidate list, so it gets a buffer of its own or a null pointer.
  // Each later plane may land in the buffer of any earlier one, which lets the destinations
  // overlap the anchor or the frame.
  c.anchorY = memory.addChosen(in, lumaShape(in, c.width, c.height), planes);
  planes.push_back(c.anchorY);
  c.frameY = memory.addChosen(in, lumaShape(in, c.width, c.height), planes);
  planes.push_back(c.frameY);
  c.frameVU = memory.addChosen(in, chromaShape(in, c.width, c.height), planes);
  planes.push_back(c.frameVU);
  c.dstY = memory.addChosen(in, lumaShape(in, c.width, c.height), planes);
  planes.push_back(c.dstY);
  c.dstVU = memory.addChosen(in, chromaShape(in, c.width, c.height), planes);
  planes.push_back(c.dstVU);
  memory.allocate(kFill);

  bool wellFormed = true;
  bool apart = true;
  for (int id : planes) {
    // Size plays no part here: a 0x0 frame with null pointers and strides of 0 is well formed and
    // must succeed. A frame 1 pixel wide has an empty chroma plane, whose pointer may be null as
    // well.
    wellFormed = wellFormed && memory.usable(id);
    apart = apart && memory.alone(id);
  }
  FuzzScene scene(in, static_cast<int>(c.height), static_cast<int>(c.width));
  // The frame is drawn after the anchor because drawChroma follows the luma drawn last. In the
  // other order the frame's chroma would match the anchor.
  for (int id : {c.anchorY, c.frameY}) {
    // A plane the library refuses is drawn into scratch, so that the frame's chroma
    // still has a luma to follow.
    cv::Mat luma(static_cast<int>(c.height), static_cast<int>(c.width), CV_8UC1);
    if (memory.usable(id) && memory.shape(id).bytes() > 0) luma = memory.view(id, CV_8UC1);
    scene.drawLuma(in, luma);
  }
  if (memory.usable(c.frameVU) && memory.shape(c.frameVU).bytes() > 0) {
    cv::Mat vu = memory.view(c.frameVU, CV_8UC2);
    scene.drawChroma(vu);
  }
  // Decided before the call; the input is asked only when both conditions hold, so other cases
  // consume nothing here.
  const bool repeat = apart && wellFormed && in.chance(32);

  ZazaRect rect = kSentinel;
  const uint32_t status = callRegister(instance, nullHandle, memory, c, &rect);

  ZAZA_FUZZ_CHECK(isHeaderStatus(status), "status %#x is not in the header", status);
  if (nullHandle) {
    ZAZA_FUZZ_CHECK(status == ZAZA_ERR_INVALID_HANDLE, "null handle: status %#x", status);
  } else if (wellFormed) {
    ZAZA_FUZZ_CHECK(status == ZAZA_OK, "well-formed %ux%u frame: status %#x", c.width, c.height, status);
  } else {
    // Unlike a null handle, a refused plane has to give exactly this status, whichever of the five
    // planes it is.
    ZAZA_FUZZ_CHECK(status == ZAZA_ERR_INVALID_ARGUMENT, "refused planes: status %#x", status);
  }
  if (status != ZAZA_OK) {
    ZAZA_FUZZ_CHECK(sameRect(rect, kSentinel), "status %#x with the rectangle written", status);
    return 0;
  }
  ZAZA_FUZZ_CHECK(insideFrame(rect, c.width, c.height), "rectangle (%d, %d, %d, %d) outside the %ux%u frame", rect.x,
                  rect.y, rect.width, rect.height, c.width, c.height);
  // One short side is enough: the result must then be the full frame from (0, 0), whatever the
  // planes contain.
  if (c.width < ZAZA_MIN_REGISTER_SIZE || c.height < ZAZA_MIN_REGISTER_SIZE) {
    const ZazaRect whole{0, 0, static_cast<int32_t>(c.width), static_cast<int32_t>(c.height)};
    ZAZA_FUZZ_CHECK(sameRect(rect, whole), "a %ux%u frame was not given the whole frame", c.width, c.height);
  }
  for (int id : {c.dstY, c.dstVU}) {
    // A destination that shares its buffer is skipped, since its gaps may hold pixels of another
    // plane.
    if (memory.alone(id))
      ZAZA_FUZZ_CHECK(memory.paddingHolds(id, kFill), "a destination plane's row padding was written");
  }

  if (repeat) {
    // The same call again gives the same rectangle and the same bytes.
    const std::vector<uint8_t> y = planeBytes(memory, c.dstY), vu = planeBytes(memory, c.dstVU);
    // Refilling puts the destinations back to their state before the first call, so stale pixels
    // cannot hide a second call that writes less. The anchor and the frame are not restored, so
    // the comparison also relies on the first call leaving them unchanged. Empty vectors are
    // skipped because their plane pointer may be null.
    if (!y.empty()) std::memset(memory.data(c.dstY), kFill, y.size());
    if (!vu.empty()) std::memset(memory.data(c.dstVU), kFill, vu.size());
    ZazaRect again = kSentinel;
    // The real handle can be passed here, because a null-handle run has already returned with its
    // error status.
    ZAZA_FUZZ_CHECK(callRegister(instance, false, memory, c, &again) == ZAZA_OK, "the repeated call failed");
    ZAZA_FUZZ_CHECK(sameRect(again, rect), "the repeated call gave another rectangle");
    ZAZA_FUZZ_CHECK(planeBytes(memory, c.dstY) == y && planeBytes(memory, c.dstVU) == vu,
                    "the repeated call gave other bytes");
  }
  return 0;
}
