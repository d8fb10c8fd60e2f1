#pragma once
// The main dialog as Qt shows it: the operator picks the unit's ports, starts
// an update and watches it. A thin view over MainDialogLogic, which holds the
// states, the commands and the engine; this class makes the controls, shows
// what the logic sets, and forwards buttons, keys and closing to it.

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/logic/main_dialog_logic.h"
#include "app/logic/main_dialog_view.h"
#include "app/qt_ui_thread.h"
#include "engine/engine_timings.h"
#include "engine/update_session.h"
#include "midi/driver.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QMessageBox;
class QProgressBar;
class QPushButton;

namespace vessa::app {

// The About command; any command id whose low four bits differ is the same.
inline constexpr unsigned kIdmAboutBox = 0x10;

class MainDialog : public QDialog, public MainDialogView {
 public:
  MainDialog(int instanceNumber, midi::MidiDriver& driver, engine::EngineTimings timings = {},
             QWidget* parent = nullptr);
  // Closes like the close box if still open, then releases the logic and
  // with it the engine's session (dispatcher, worker, ports) before any control.
  ~MainDialog() override;

  // The About command from the context menu or F1.
  void OnSysCommand(unsigned commandId);

  engine::UpdateSession& Session() { return logic_->Session(); }
  // Every run's record goes to `file`; before the first run.
  void KeepRunLog(std::filesystem::path file) { logic_->KeepRunLog(std::move(file)); }

  // MainDialogView.
  void SetTitle(const std::string& text) override;
  void SetText(DialogControl control, const std::string& text) override;
  void SetEnabled(DialogControl control, bool enabled) override;
  void FillList(DialogControl list, const std::vector<std::string>& items) override;
  void SelectIndex(DialogControl list, std::int32_t index) override;
  std::int32_t SelectedIndex(DialogControl list) override;
  void SetProgressRange(std::int32_t lower, std::int32_t upper) override;
  void SetProgressPos(std::int32_t position) override;
  void ShowErrorBox(const std::string& caption, const std::string& text) override;
  void CloseErrorBox() override;
  void EndDialog() override;
  void PostToUiThread(std::function<void()> call) override;
  bool OnUiThread() const override;

 protected:
  // Exit, Escape and the close box all end here.
  void done(int result) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void CreateControls();
  void PlaceOnScreen(int instanceNumber);
  void CreateSystemMenu();
  void OnInitDialog();
  QWidget* ControlWidget(DialogControl control);
  QComboBox* PortList(DialogControl list);

  QtUiThread uiThread_;
  QIcon icon_;

  QComboBox* midiInList_ = nullptr;
  QComboBox* midiOutList_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* executeButton_ = nullptr;
  QLineEdit* statusField_ = nullptr;
  QPushButton* rescanButton_ = nullptr;
  QLineEdit* stepField_ = nullptr;
  QPushButton* exitButton_ = nullptr;

  QMenu* systemMenu_ = nullptr;
  QPointer<QMessageBox> errorBox_;

  // Last: made once the controls are there, and gone before them.
  std::unique_ptr<MainDialogLogic> logic_;
};

}  // namespace vessa::app
