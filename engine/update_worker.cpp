// One update run on the worker thread: identify the unit, check its model,
// switch it into update mode, run the plan and finish.
#include <algorithm>

#include "engine/command_exchange.h"
#include "engine/update_context.h"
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

void UpdateContext::UpdateWorker() {
  workerUi_.SetStepText(StepText(0));

  slot_.StartCommand();
  const CommandResult identity = Exchange(Command::kIdentityRequest, 1, timings_.identityWait,
                                          [this] { return sender_.SendIdentityRequest(); });
  if (identity.outcome == CommandOutcome::kClosing) return;
  if (identity.outcome == CommandOutcome::kNotSent) {
    Report(kIdsCantOpenMidiOut);
    return;
  }
  if (identity.Unanswered()) {
    Report(kIdsTimeOut1);
    return;
  }
  // Only an identity reply to this run's request may be adopted; any other
  // answer leaves nothing to check the model against.
  if (identity.answer.kind != protocol::AnswerKind::kIdentityReply) {
    Report(kIdsIllegalDevice);
    return;
  }

  sender_.AdoptIdentity(identity.answer.identity);
  if (!IsAcceptedIdentity(sender_.CurrentIdentity())) {
    Report(kIdsIllegalDevice);
    return;
  }
  sender_.PublishHostIdentity();

  slot_.StartCommand();
  const CommandResult enter = Exchange(
      Command::kEnterUpdate, 1, timings_.enterUpdateWait,
      [this] { return sender_.SendEnterUpdate(); },
      [this] { workerUi_.SetStatusText(std::string(LoadString(kIdsErasingFlash))); });
  // The closing window must not be touched, so the text stays as it is then.
  if (enter.outcome == CommandOutcome::kClosing) return;
  if (enter.Unanswered()) {
    Report(kIdsTimeOut1);
    return;
  }
  workerUi_.SetStatusText("");
  if (enter.answer.status == protocol::kStatusNotInUpdateMode) {
    Report(kIdsUseUpdateMode);
    return;
  }
  if (enter.answer.status != protocol::kStatusSuccess) {
    Report(kIdsTransferError);
    return;
  }
  Pause(timings_.enterUpdatePause);

  if (RunUpdatePlan() < 0) return;

  slot_.StartCommand();
  const CommandResult finish =
      Exchange(Command::kFinish, 1, timings_.finishWait, [this] { return sender_.SendFinish(); });
  if (finish.outcome == CommandOutcome::kClosing) return;
  // Any answer completes the run; its result is not examined.
  if (finish.Unanswered()) {
    Report(kIdsTransferError);
    return;
  }

  workerUi_.SetStatusText(std::string(LoadString(kIdsUpdateCompleted)));
  workerUi_.RestoreControls();
  updateInProgress_.store(false);
  workerUi_.EnableExecute(false);
}

std::int32_t UpdateContext::RunUpdatePlan() {
  bool bootAreaDiffers = true;
  if (CheckBootArea(bootAreaDiffers) < 0) return kEngineFailed;

  for (std::size_t index = 0; index < kPlanStepCount; ++index) {
    const PlanStep& step = UpdatePlan[index];
    workerUi_.SetStepText(StepText(static_cast<std::int64_t>(index + 1)));
    const bool due = step.flashAddress != kBootAreaAddress || bootAreaDiffers;
    if (!due) continue;
    if (step.kind == kPlanErase && EraseFlash(step.flashAddress, step.length) < 0) {
      return kEngineFailed;
    }
    if (step.kind == kPlanWrite && WriteImage(step.flashAddress, step.length, step.imageId) < 0) {
      return kEngineFailed;
    }
  }
  return kEngineOk;
}

std::int32_t UpdateContext::CheckBootArea(bool& bootAreaDiffers) {
  bootAreaDiffers = true;
  if (!kPlanHasBootArea) return kEngineOk;

  dispatcher_.SetReadBackOffset(0);
  slot_.StartCommand();
  const CommandResult read = Exchange(Command::kBootAreaRead, 1, timings_.bootReadWait, [this] {
    return sender_.SendReadRequest(kBootTagAddress, kBootTagLength);
  });
  if (read.outcome == CommandOutcome::kClosing) return kEngineFailed;
  // The check may pass only on the bytes this very read delivered: a verified
  // read reply that filled exactly the tag's four bytes. A failed read is
  // reported; left silent, it would leave the controls locked with no run.
  const bool delivered = read.Succeeded() && read.answer.kind == protocol::AnswerKind::kReadReply &&
                         dispatcher_.ReadBackOffset() == static_cast<std::int32_t>(kBootTagLength);
  if (!delivered) return Report(kIdsTransferError);

  const auto image = FirmwareImage(kBootImageId);
  if (!image || image->size() < kBootTagAddress + kBootTagLength) {
    return Report(kIdsTransferError);
  }
  CurrentImage = *image;
  const auto tag = image->subspan(kBootTagAddress, kBootTagLength);
  const auto readBack = dispatcher_.ReadBack(0, kBootTagLength);
  bootAreaDiffers = !std::equal(tag.begin(), tag.end(), readBack.begin(), readBack.end());
  return kEngineOk;
}

}  // namespace vessa::engine
