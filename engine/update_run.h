#pragma once
// The steps of one update run, on the worker thread: identify the unit,
// check its model, switch it into update mode, run the plan and finish.
// Every step returns how it went; the session reports the end in one place.

#include <chrono>
#include <cstdint>

#include "engine/command_exchange.h"
#include "engine/engine_timings.h"
#include "engine/retry_rules.h"
#include "engine/run_outcome.h"
#include "engine/run_record.h"
#include "engine/worker_ui.h"
#include "protocol/reply_dispatcher.h"
#include "protocol/reply_slot.h"
#include "protocol/sysex_sender.h"

namespace vessa::engine {

class UpdateRun {
 public:
  UpdateRun(WorkerUi& ui, protocol::ReplySlot& slot, protocol::SysExSender& sender,
            protocol::ReplyDispatcher& dispatcher, const EngineTimings& timings)
      : ui_(ui), slot_(slot), sender_(sender), dispatcher_(dispatcher), timings_(timings) {}

  RunOutcome UpdateWorker();
  // What the run has learnt and counted so far: the identity, the boot area,
  // re-sends and time-outs.
  const RunRecord& Record() const { return record_; }

 private:
  RunOutcome Identify();
  RunOutcome EnterUpdateMode();
  RunOutcome RunUpdatePlan();
  RunOutcome CheckBootArea(bool& bootAreaDiffers);
  RunOutcome EraseFlash(std::uint32_t address, std::uint32_t length);
  RunOutcome WriteImage(std::uint32_t address, std::uint32_t length, std::int32_t imageId);
  RunOutcome Finish();

  // Sends copies of one command until the unit acknowledges it, as `rule`
  // allows.
  RunOutcome SendUntilAcknowledged(Command command, std::chrono::milliseconds wait,
                                   const RetryRule& rule, const SendCopy& send,
                                   const AfterSend& afterSend);
  // One copy of a command and the wait for its answer, told to the front end.
  CommandResult Exchange(Command command, std::int32_t copy, std::chrono::milliseconds wait,
                         const SendCopy& send, const AfterSend& afterSend = {});

  WorkerUi& ui_;
  protocol::ReplySlot& slot_;
  protocol::SysExSender& sender_;
  protocol::ReplyDispatcher& dispatcher_;
  const EngineTimings& timings_;
  RunRecord record_;
};

}  // namespace vessa::engine
