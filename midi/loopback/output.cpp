#include "midi/loopback/output.h"

namespace vessa::midi::loopback {

// The queue never fills, so a send never waits and the limit is never reached.
Result LoopbackOutput::Send(std::span<const std::uint8_t> message,
                            std::chrono::milliseconds /*limit*/) {
  if (closed_.load() || message.empty()) return Result::kFailed;
  return device_->QueueFromHost(message);
}

Result LoopbackOutput::Close() {
  closed_.store(true);
  return Result::kOk;
}

}  // namespace vessa::midi::loopback
