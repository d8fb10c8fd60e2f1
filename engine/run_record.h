#pragma once
// What one update run leaves on record: when and where it ran, what the unit
// said it was, whether its boot area was rewritten, how the run ended, and
// the re-sends and time-outs it took on the way. The run and its session
// fill it; a run log writes it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "protocol/messages.h"

namespace vessa::engine {

// The result of a run that completed, and of one ended by the window
// closing (or the command line being stopped): the unit is left mid-update.
inline constexpr const char* kRunCompleted = "completed";
inline constexpr const char* kRunStopped = "stopped";

struct RunRecord {
  std::chrono::system_clock::time_point start{};
  int instanceNumber = 0;  // 0: the run took no instance number
  std::string inPort;
  std::string outPort;
  // The unit's identity reply, accepted or not; none when it gave none.
  std::optional<protocol::Identity> identity;
  // The unit acknowledged an erase or write of its boot area in this run.
  bool bootAreaWritten = false;
  // kRunCompleted, the error text shown, or kRunStopped.
  std::string result;
  std::chrono::milliseconds duration{0};
  std::int32_t resends = 0;   // copies of a command sent again after a failed one
  std::int32_t timeouts = 0;  // waits that ended without an answer
};

// Called on the worker's thread as each run ends, before its result is shown.
using RunRecorder = std::function<void(const RunRecord&)>;

}  // namespace vessa::engine
