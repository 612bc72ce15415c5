// The abort wait of the instance record's two flags.
#pragma once

#include "interface/context.h"

namespace zaza {

// Requests an abort and, while the host has the frame marked as running, waits for
// the host to clear the mark or for someone to withdraw the request, calling
// `pause()` between two polls. `waitEnded()` runs as soon as the wait is over, before
// the flags are cleared.
//
// The abort request is always withdrawn at the end. The running flag is cleared only
// when the request was withdrawn during the wait: when the host cleared the mark
// itself, it may already have marked its next frame as running, and that mark has to
// survive so that a later abort still waits for that frame.
template <class Pause, class WaitEnded>
void abortFrame(ZazaContext& ctx, Pause&& pause, WaitEnded&& waitEnded) {
  ctx.abortRequested.store(1);
  bool hostClearedRunning = false;
  for (;;) {
    if (ctx.frameRunning.load() == 0) {
      hostClearedRunning = true;
      break;
    }
    pause();
    if (ctx.abortRequested.load() == 0) break;
  }
  waitEnded();
  ctx.abortRequested.store(0);
  if (!hostClearedRunning) ctx.frameRunning.store(0);
}

}  // namespace zaza
