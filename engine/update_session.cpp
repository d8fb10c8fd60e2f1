#include "engine/update_session.h"

#include "engine/update_run.h"
#include "midi/timer_resolution.h"
#include "resources/string_table.h"

namespace vessa::engine {

using resources::kIdsCantOpenMidiIn;
using resources::kIdsCantOpenMidiOut;
using resources::kIdsInProgress;

UpdateSession::UpdateSession(UserInterface& ui, midi::MidiDriver& driver, EngineTimings timings)
    : ui_(ui),
      timings_(timings),
      inPort_(driver, [this] { dispatchThread_.Wake(); }),
      outPort_(driver),
      output_(outPort_, trace_),
      queue_(inPort_, trace_),
      sender_(output_),
      dispatcher_(queue_, sender_, slot_),
      workerUi_(ui_, slot_) {}

UpdateSession::~UpdateSession() {
  // A worker still running must end at its next wait instead of sitting out
  // a time-out against a dispatcher that no longer runs.
  if (!slot_.IsClosing()) slot_.Close();
  dispatchThread_.Stop();
  JoinWorker();
  outPort_.Close();
  inPort_.Close();
}

void UpdateSession::StartReplyDispatcher() {
  // Not started, no answer is ever taken: every wait of a run then times out
  // and the run ends with that failure's error text.
  static_cast<void>(dispatchThread_.Start([this] { HandleReplies(); }));
}

void UpdateSession::StartUpdate() {
  // A worker that has restored the controls may still be finishing its last
  // calls; until it has ended, Execute counts as a run in progress.
  if (updateInProgress_.load() || workerRunning_.load()) {
    ui_.ShowError(kIdsInProgress);
    return;
  }
  JoinWorker();

  outPort_.Close();
  const auto outIndex = static_cast<std::uint32_t>(ui_.MidiOutSelection());
  if (outPort_.Open(outIndex) == 0) {
    ui_.ShowError(kIdsCantOpenMidiOut);
    return;
  }
  inPort_.Close();
  inPort_.DeviceIndex = static_cast<std::uint32_t>(ui_.MidiInSelection());
  if (inPort_.Open() == 0) {
    ui_.ShowError(kIdsCantOpenMidiIn);
    return;
  }
  runInPort_ = inPort_.GetDeviceName(inPort_.DeviceIndex);
  runOutPort_ = outPort_.GetDeviceName(outIndex);

  ui_.EnableControl(Control::kMidiInList, false);
  ui_.EnableControl(Control::kMidiOutList, false);
  ui_.EnableControl(Control::kExecute, false);
  ui_.EnableControl(Control::kRescanDevice, false);
  updateInProgress_.store(true);
  // Nothing left over from earlier traffic may count as an answer in this run.
  slot_.Reset();
  workerRunning_.store(true);
  worker_ = std::thread(&UpdateSession::RunWorker, this);
}

void UpdateSession::OnDestroy() {
  // The slot closes first, so a send that fails because its port has just
  // gone is already known as the window closing and ends the run quietly.
  slot_.Close();
  outPort_.Close();
  inPort_.Close();
}

void UpdateSession::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

void UpdateSession::RunWorker() {
  // The run's pauses and waits keep to the millisecond while it goes, also
  // where the system's timer is coarse.
  const midi::FineTimerResolution fineTimer;
  const auto start = std::chrono::system_clock::now();
  const auto began = std::chrono::steady_clock::now();
  UpdateRun run(workerUi_, slot_, sender_, dispatcher_, timings_);
  const RunOutcome outcome = run.UpdateWorker();
  RunRecord record = run.Record();
  record.start = start;
  RecordEnd(std::move(record), outcome, began);
  ReportEnd(outcome);
  workerRunning_.store(false);
}

// Before the result is shown: an error box waits for the operator, and the
// run's duration is the unit's, not the operator's.
void UpdateSession::RecordEnd(RunRecord record, const RunOutcome& outcome,
                              std::chrono::steady_clock::time_point began) const {
  if (!recorder_) return;
  record.duration = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - began);
  record.inPort = runInPort_;
  record.outPort = runOutPort_;
  switch (outcome.kind) {
    case RunOutcome::Kind::kDone:
      record.result = kRunCompleted;
      break;
    case RunOutcome::Kind::kFailed:
      record.result = std::string(resources::LoadString(outcome.stringId));
      break;
    case RunOutcome::Kind::kClosing:
      record.result = kRunStopped;
      break;
  }
  recorder_(record);
}

void UpdateSession::ReportEnd(const RunOutcome& outcome) {
  switch (outcome.kind) {
    case RunOutcome::Kind::kDone:
      workerUi_.SetStatusText(std::string(resources::LoadString(resources::kIdsUpdateCompleted)));
      workerUi_.RestoreControls();
      updateInProgress_.store(false);
      workerUi_.EnableExecute(false);
      return;
    case RunOutcome::Kind::kFailed:
      workerUi_.ShowError(outcome.stringId);
      workerUi_.RestoreControls();
      updateInProgress_.store(false);
      return;
    case RunOutcome::Kind::kClosing:
      // The window is going: nothing of it may be touched.
      return;
  }
}

}  // namespace vessa::engine
