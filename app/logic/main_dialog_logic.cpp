#include "app/logic/main_dialog_logic.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "engine/port_preselection.h"
#include "engine/run_log.h"
#include "platform/instance_lock.h"
#include "resources/string_table.h"

namespace vessa::app {
namespace {

constexpr std::int32_t kInitialProgressUpper = 100;
constexpr const char* kProgramName = "vessa-updater";

// The port names as the driver reports them, kept as bytes so the
// preselection compares exactly what the driver gave. Counted once: each
// count lists the ports afresh, and the indices then opened mean the ports
// of the last one, so every name shown must come from that same count.
template <typename Port>
std::vector<std::string> ListDeviceNames(const Port& port) {
  std::vector<std::string> names;
  const std::uint32_t count = port.GetDeviceCount();
  for (std::uint32_t device = 0; device < count; ++device) {
    names.push_back(port.GetDeviceName(device));
  }
  return names;
}

struct LockedControl {
  engine::Control control;
  DialogControl view;
};

// The controls a run locks, in the order RestoreControls enables them.
constexpr auto kControlsLockedByARun = std::to_array<LockedControl>({
    {engine::Control::kMidiInList, DialogControl::kMidiInList},
    {engine::Control::kMidiOutList, DialogControl::kMidiOutList},
    {engine::Control::kExecute, DialogControl::kExecute},
    {engine::Control::kRescanDevice, DialogControl::kRescanDevice},
});

// The place of `control` in kControlsLockedByARun, or its size.
std::size_t LockedPlace(engine::Control control) {
  const auto place =
      std::find_if(kControlsLockedByARun.begin(), kControlsLockedByARun.end(),
                   [control](const LockedControl& locked) { return locked.control == control; });
  return static_cast<std::size_t>(place - kControlsLockedByARun.begin());
}

std::string LoadText(int stringId) {
  return std::string(resources::LoadString(stringId));
}

}  // namespace

MainDialogLogic::MainDialogLogic(MainDialogView& view, int instanceNumber, midi::MidiDriver& driver,
                                 engine::EngineTimings timings)
    : view_(view),
      instanceNumber_(instanceNumber),
      bridge_(view),
      session_(std::make_unique<engine::UpdateSession>(*this, driver, timings)) {
  static_assert(kLockedControlCount == kControlsLockedByARun.size());
}

MainDialogLogic::~MainDialogLogic() {
  OnDestroy();
  session_.reset();
}

void MainDialogLogic::OnInitDialog() {
  FillPortLists();
  session_->StartReplyDispatcher();
  view_.SetProgressRange(0, kInitialProgressUpper);
  view_.SetProgressPos(0);
  view_.SetTitle(platform::InstanceName(instanceNumber_));
}

void MainDialogLogic::FillPortLists() {
  FillPortList(DialogControl::kMidiOutList, ListDeviceNames(session_->OutPort()));
  FillPortList(DialogControl::kMidiInList, ListDeviceNames(session_->InPort()));
}

void MainDialogLogic::FillPortList(DialogControl list, const std::vector<std::string>& names) {
  view_.FillList(list, names);
  view_.SelectIndex(list, engine::PreselectPort(names, instanceNumber_));
}

void MainDialogLogic::RescanDevices() {
  FillPortLists();
  EnableExecute(true);
}

void MainDialogLogic::StartUpdate() {
  session_->StartUpdate();
}

// Enter is the Execute command even while the button is disabled, so that a
// second Execute during a run is answered rather than ignored. Once a run has
// completed, Execute waits for Rescan Device, and so does Enter; a worker
// that has not ended yet still counts as a run.
void MainDialogLogic::OnEnterKey() {
  if (State() != DialogState::kCompleted || session_->WorkerRunning()) StartUpdate();
}

void MainDialogLogic::Exit() {
  OnDestroy();
  view_.EndDialog();
}

// The window is going: nothing of the worker may reach it any more. The
// bridge lets a worker blocked in a window call go, an open error box is
// closed, the session wakes a worker waiting for the unit with 255, and the
// worker is joined before anything it uses is released.
void MainDialogLogic::OnDestroy() {
  if (bridge_.Closing()) return;
  bridge_.BeginClosing();
  view_.CloseErrorBox();
  session_->OnDestroy();
  session_->JoinWorker();
}

// Written on the worker as the run ends, before its result is shown, so an
// error box left open does not hold the record back.
void MainDialogLogic::KeepRunLog(std::filesystem::path file) {
  session_->SetRunRecorder(
      [file = std::move(file), instance = instanceNumber_](const engine::RunRecord& ended) {
        engine::RunRecord record = ended;
        record.instanceNumber = instance;
        std::string error;
        if (!engine::AppendRunRecord(file, record, error)) {
          std::fprintf(stderr, "%s: cannot write the run log %s: %s\n", kProgramName,
                       file.string().c_str(), error.c_str());
        }
      });
}

DialogState MainDialogLogic::State() const {
  if (session_->UpdateInProgress()) return DialogState::kRunning;
  return Enabled(engine::Control::kExecute) ? DialogState::kReady : DialogState::kCompleted;
}

std::int32_t MainDialogLogic::MidiInSelection() {
  return view_.SelectedIndex(DialogControl::kMidiInList);
}

std::int32_t MainDialogLogic::MidiOutSelection() {
  return view_.SelectedIndex(DialogControl::kMidiOutList);
}

void MainDialogLogic::SetEnabled(engine::Control control, bool enable) {
  const std::size_t place = LockedPlace(control);
  if (place == kControlsLockedByARun.size()) return;
  enabled_[place] = enable;
  view_.SetEnabled(kControlsLockedByARun[place].view, enable);
}

bool MainDialogLogic::Enabled(engine::Control control) const {
  const std::size_t place = LockedPlace(control);
  return place != kControlsLockedByARun.size() && enabled_[place];
}

void MainDialogLogic::EnableControl(engine::Control control, bool enable) {
  bridge_.Run([this, control, enable] { SetEnabled(control, enable); });
}

void MainDialogLogic::SetStatusText(const std::string& text) {
  bridge_.Run([this, text] { view_.SetText(DialogControl::kStatusText, text); });
}

void MainDialogLogic::SetStepText(const std::string& text) {
  bridge_.Run([this, text] { view_.SetText(DialogControl::kStepText, text); });
}

void MainDialogLogic::ShowError(int stringId) {
  bridge_.Run([this, stringId] { ShowErrorBox(stringId); });
}

void MainDialogLogic::ShowErrorBox(int stringId) {
  view_.ShowErrorBox(LoadText(resources::kIdsErrorCaption), LoadText(stringId));
}

void MainDialogLogic::SetProgressRange(std::int32_t lower, std::int32_t upper) {
  bridge_.Run([this, lower, upper] { view_.SetProgressRange(lower, upper); });
}

void MainDialogLogic::SetProgressPos(std::int32_t position) {
  bridge_.Run([this, position] { view_.SetProgressPos(position); });
}

void MainDialogLogic::RestoreControls() {
  bridge_.Run([this] {
    for (const LockedControl& locked : kControlsLockedByARun) SetEnabled(locked.control, true);
  });
}

void MainDialogLogic::EnableExecute(bool enable) {
  EnableControl(engine::Control::kExecute, enable);
}

}  // namespace vessa::app
