#pragma once
// One copy of a command sent to the unit and the wait for its answer.

#include <chrono>
#include <cstdint>

#include "engine/callable_ref.h"
#include "protocol/reply_slot.h"

namespace vessa::engine {

enum class CommandOutcome {
  kAnswered,
  kNoAnswer,  // the wait ran out
  kNotSent,   // the port refused the copy; no answer can come, so none is awaited
  kClosing,   // the window is closing; the run ends quietly
};

struct CommandResult {
  CommandOutcome outcome = CommandOutcome::kNoAnswer;
  protocol::Answer answer;

  bool Unanswered() const {
    return outcome == CommandOutcome::kNoAnswer || outcome == CommandOutcome::kNotSent;
  }
  bool Succeeded() const {
    return outcome == CommandOutcome::kAnswered && answer.status == protocol::kStatusSuccess;
  }
};

// Returns 0 when the copy went out (the sender's own convention).
using SendCopy = CallableRef<std::int32_t()>;
// What the run shows between the send and the wait.
using AfterSend = CallableRef<void()>;

// Told just before the wait for a copy that went out.
using BeforeWait = CallableRef<void()>;

// The answer is owed before the copy goes out, so one that comes back at
// once is never taken for an answer nobody asked for.
CommandResult ExchangeCommand(protocol::ReplySlot& slot, std::chrono::milliseconds wait,
                              const SendCopy& send, const AfterSend& afterSend,
                              const BeforeWait& beforeWait);

}  // namespace vessa::engine
