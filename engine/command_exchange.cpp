/*
 * Sends one copy of a command and waits for its answer: the slot expects the answer before the
 * send, drops that expectation if the send fails, and a closing window ends the exchange quietly
 * whether it shows before the wait or during it.
 */
#include "engine/command_exchange.h"

#include "protocol/sysex_sender.h"

namespace vessa::engine {

CommandResult ExchangeCommand(protocol::ReplySlot& slot, std::chrono::milliseconds wait,
                              const SendCopy& send, const AfterSend& afterSend,
                              const BeforeWait& beforeWait) {
  slot.ExpectAnswer(wait);
  const bool sent = send() == protocol::kSent;
  // With no copy out, no answer can come, so the slot must stop waiting for one.
  if (!sent) slot.WithdrawExpectation();
  if (afterSend) afterSend();
  // A send refused because the closing window took the port is a quiet end.
  if (slot.IsClosing()) return {CommandOutcome::kClosing, {}};
  if (!sent) return {CommandOutcome::kNotSent, {}};
  if (beforeWait) beforeWait();

  const protocol::WaitResult result = slot.Wait(wait);
  switch (result.outcome) {
    case protocol::WaitOutcome::kAnswered:
      return {CommandOutcome::kAnswered, result.answer};
    case protocol::WaitOutcome::kClosing:
      return {CommandOutcome::kClosing, {}};
    case protocol::WaitOutcome::kNoAnswer:
      break;
  }
  return {CommandOutcome::kNoAnswer, {}};
}

}  // namespace vessa::engine
