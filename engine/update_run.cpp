// One update run on the worker thread: identify the unit, check its model,
// switch it into update mode, run the plan and finish.
#include "engine/update_run.h"

#include <algorithm>

#include "engine/update_plan.h"
#include "resources/firmware.h"
#include "resources/string_table.h"

namespace vessa::engine {

using namespace resources;

namespace {

constexpr bool kPlanHasBootArea =
    std::any_of(UpdatePlan.begin(), UpdatePlan.end(),
                [](const PlanStep& step) { return step.flashAddress == kBootAreaAddress; });

std::string StepText(std::int64_t step) {
  return FormatString("%d/%d", {step, static_cast<std::int64_t>(kPlanStepCount)});
}

}  // namespace

RunOutcome UpdateRun::UpdateWorker() {
  ui_.SetStepText(StepText(0));
  for (auto step : {&UpdateRun::Identify, &UpdateRun::EnterUpdateMode, &UpdateRun::RunUpdatePlan,
                    &UpdateRun::Finish}) {
    if (const RunOutcome outcome = (this->*step)(); !outcome.IsDone()) return outcome;
  }
  return RunOutcome::Done();
}

RunOutcome UpdateRun::Identify() {
  slot_.StartCommand();
  const CommandResult identity = Exchange(Command::kIdentityRequest, 1, timings_.identityWait,
                                          [this] { return sender_.SendIdentityRequest(); });
  if (identity.outcome == CommandOutcome::kClosing) return RunOutcome::Closing();
  if (identity.outcome == CommandOutcome::kNotSent) return RunOutcome::Failed(kIdsCantOpenMidiOut);
  if (identity.Unanswered()) return RunOutcome::Failed(kIdsTimeOut1);
  // Only an identity reply to this run's request may be adopted; any other
  // answer leaves nothing to check the model against.
  if (identity.answer.kind != protocol::AnswerKind::kIdentityReply) {
    return RunOutcome::Failed(kIdsIllegalDevice);
  }
  record_.identity = identity.answer.identity;
  sender_.AdoptIdentity(identity.answer.identity);
  if (!IsAcceptedIdentity(sender_.CurrentIdentity())) return RunOutcome::Failed(kIdsIllegalDevice);
  sender_.PublishHostIdentity();
  return RunOutcome::Done();
}

RunOutcome UpdateRun::EnterUpdateMode() {
  slot_.StartCommand();
  const CommandResult enter = Exchange(
      Command::kEnterUpdate, 1, timings_.enterUpdateWait,
      [this] { return sender_.SendEnterUpdate(); },
      [this] { ui_.SetStatusText(std::string(LoadString(kIdsErasingFlash))); });
  // The closing window must not be touched, so the text stays as it is then.
  if (enter.outcome == CommandOutcome::kClosing) return RunOutcome::Closing();
  if (enter.Unanswered()) return RunOutcome::Failed(kIdsTimeOut1);
  ui_.SetStatusText("");
  if (enter.answer.status == protocol::kStatusNotInUpdateMode) {
    return RunOutcome::Failed(kIdsUseUpdateMode);
  }
  if (enter.answer.status != protocol::kStatusSuccess) return RunOutcome::Failed(kIdsTransferError);
  std::this_thread::sleep_for(timings_.enterUpdatePause);
  return RunOutcome::Done();
}

RunOutcome UpdateRun::RunUpdatePlan() {
  bool bootAreaDiffers = true;
  if (const RunOutcome check = CheckBootArea(bootAreaDiffers); !check.IsDone()) return check;

  for (std::size_t index = 0; index < kPlanStepCount; ++index) {
    const PlanStep& step = UpdatePlan[index];
    ui_.SetStepText(StepText(static_cast<std::int64_t>(index + 1)));
    const bool due = step.flashAddress != kBootAreaAddress || bootAreaDiffers;
    if (!due) continue;
    RunOutcome outcome = RunOutcome::Done();
    if (step.kind == kPlanErase) outcome = EraseFlash(step.flashAddress, step.length);
    if (step.kind == kPlanWrite) outcome = WriteImage(step.flashAddress, step.length, step.imageId);
    if (!outcome.IsDone()) return outcome;
    if (step.flashAddress == kBootAreaAddress) record_.bootAreaWritten = true;
  }
  return RunOutcome::Done();
}

// A failed read is reported: left silent, it would leave the controls locked
// with no run going on.
RunOutcome UpdateRun::CheckBootArea(bool& bootAreaDiffers) {
  bootAreaDiffers = true;
  if (!kPlanHasBootArea) return RunOutcome::Done();

  dispatcher_.SetReadBackOffset(0);
  slot_.StartCommand();
  const CommandResult read = Exchange(Command::kBootAreaRead, 1, timings_.bootReadWait, [this] {
    return sender_.SendReadRequest(kBootTagAddress, kBootTagLength);
  });
  if (read.outcome == CommandOutcome::kClosing) return RunOutcome::Closing();
  // The check may pass only on the bytes this very read delivered: a verified
  // read reply that filled exactly the tag's four bytes.
  const bool delivered = read.Succeeded() && read.answer.kind == protocol::AnswerKind::kReadReply &&
                         dispatcher_.ReadBackOffset() == static_cast<std::int32_t>(kBootTagLength);
  if (!delivered) return RunOutcome::Failed(kIdsTransferError);

  const auto image = FirmwareImage(kBootImageId);
  if (!image || image->size() < kBootTagAddress + kBootTagLength) {
    return RunOutcome::Failed(kIdsTransferError);
  }
  const auto tag = image->subspan(kBootTagAddress, kBootTagLength);
  const auto readBack = dispatcher_.ReadBack(0, kBootTagLength);
  bootAreaDiffers = !std::equal(tag.begin(), tag.end(), readBack.begin(), readBack.end());
  return RunOutcome::Done();
}

RunOutcome UpdateRun::Finish() {
  slot_.StartCommand();
  const CommandResult finish =
      Exchange(Command::kFinish, 1, timings_.finishWait, [this] { return sender_.SendFinish(); });
  if (finish.outcome == CommandOutcome::kClosing) return RunOutcome::Closing();
  // Any answer completes the run; its result is not examined.
  if (finish.Unanswered()) return RunOutcome::Failed(kIdsTransferError);
  return RunOutcome::Done();
}

CommandResult UpdateRun::Exchange(Command command, std::int32_t copy,
                                  std::chrono::milliseconds wait, const SendCopy& send,
                                  const AfterSend& afterSend) {
  const CommandResult result = ExchangeCommand(slot_, wait, send, afterSend,
                                               [&] { ui_.AwaitingAnswer(command, copy, wait); });
  if (result.outcome == CommandOutcome::kNoAnswer) ++record_.timeouts;
  return result;
}

}  // namespace vessa::engine
