#pragma once
// The main dialog without its toolkit: the port lists, the three states, the
// commands (Execute, Rescan Device, Exit, Enter) and the order of teardown.
// It owns the engine's update session (ports, reply dispatcher, reply slot,
// worker), is the engine's user interface, and carries the worker's calls to
// the UI thread. A view (main_dialog_view.h) shows it and forwards events.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/logic/dialog_state.h"
#include "app/logic/main_dialog_view.h"
#include "app/logic/ui_call_bridge.h"
#include "engine/engine_timings.h"
#include "engine/update_session.h"
#include "engine/user_interface.h"
#include "midi/driver.h"

namespace vessa::app {

class MainDialogLogic : public engine::UserInterface {
 public:
  // UI thread, once the view's controls exist; `view` outlives the logic.
  MainDialogLogic(MainDialogView& view, int instanceNumber, midi::MidiDriver& driver,
                  engine::EngineTimings timings = {});
  // Tears down as closing does if that has not happened, then releases the
  // engine's session (dispatcher, worker, ports) while the view is still whole.
  ~MainDialogLogic() override;
  MainDialogLogic(const MainDialogLogic&) = delete;
  MainDialogLogic& operator=(const MainDialogLogic&) = delete;

  // The view's events, all on the UI thread.
  // The lists, the reply dispatcher, the progress bar and the title.
  void OnInitDialog();
  // Execute, by its button (or Enter, through OnEnterKey).
  void StartUpdate();
  // Rescan Device: the lists afresh, and Execute available again.
  void RescanDevices();
  void FillPortLists();
  void OnEnterKey();
  // The Exit button: tears down, then the view ends the dialog.
  void Exit();
  // The window is closing, however (Exit, Escape, the close box, its
  // destruction). Once only; later calls do nothing.
  void OnDestroy();

  // Appends every run's record to `file` from now on. A record that cannot
  // be written is said on stderr; the window and the run's result stay as
  // they are. Before the first run.
  void KeepRunLog(std::filesystem::path file);

  // UI thread.
  DialogState State() const;
  engine::UpdateSession& Session() { return *session_; }

  // engine::UserInterface. The worker's calls are carried to the UI thread.
  std::int32_t MidiInSelection() override;
  std::int32_t MidiOutSelection() override;
  void EnableControl(engine::Control control, bool enable) override;
  void SetStatusText(const std::string& text) override;
  void SetStepText(const std::string& text) override;
  void ShowError(int stringId) override;
  void SetProgressRange(std::int32_t lower, std::int32_t upper) override;
  void SetProgressPos(std::int32_t position) override;
  void RestoreControls() override;
  void EnableExecute(bool enable) override;

 private:
  // UI thread: the view's control, and the logic's own record of it.
  void SetEnabled(engine::Control control, bool enable);
  bool Enabled(engine::Control control) const;
  void FillPortList(DialogControl list, const std::vector<std::string>& names);
  void ShowErrorBox(int stringId);

  // The lists, Execute and Rescan Device: the controls a run locks.
  static constexpr std::size_t kLockedControlCount = 4;

  MainDialogView& view_;
  const int instanceNumber_;
  UiCallBridge bridge_;
  // Controls start enabled, as the view creates them. UI thread only.
  std::array<bool, kLockedControlCount> enabled_{true, true, true, true};
  std::unique_ptr<engine::UpdateSession> session_;
};

}  // namespace vessa::app
