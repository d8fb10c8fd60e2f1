#pragma once
// Waits and pauses for runs in tests. Every wait is generous unless it is the
// one under test, so that a busy machine cannot make an answer miss its wait.

#include <chrono>

#include "engine/engine_timings.h"

namespace vessa::testing {

// Waits long enough that only a broken answer path would reach them, and
// pauses that cost nothing.
inline engine::EngineTimings GenerousTimings() {
  using std::chrono::milliseconds;
  engine::EngineTimings t;
  t.identityWait = t.enterUpdateWait = t.finishWait = milliseconds(20000);
  t.bootReadWait = t.eraseWait = milliseconds(20000);
  t.writeChunkWait = milliseconds(20000);
  t.retryPause = milliseconds(1);
  t.enterUpdatePause = milliseconds(1);
  return t;
}

// For runs whose point is a missing answer: only the wait under test is short.
inline engine::EngineTimings ShortWait(
    std::chrono::milliseconds engine::EngineTimings::*wait,
    std::chrono::milliseconds length = std::chrono::milliseconds(100)) {
  engine::EngineTimings t = GenerousTimings();
  t.*wait = length;
  return t;
}

// A run that stays waiting for the unit's identity until the window closes.
inline engine::EngineTimings WaitingTimings() {
  engine::EngineTimings t = GenerousTimings();
  t.identityWait = std::chrono::minutes(10);
  return t;
}

}  // namespace vessa::testing
