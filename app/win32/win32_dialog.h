#pragma once
// The main dialog as a native Windows dialog from template 103: a thin view
// over MainDialogLogic that shows what the logic sets and forwards the
// window's events to it. The worker's calls reach it as posted window
// messages, run one per message on the UI thread.

#include <windows.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/logic/main_dialog_logic.h"
#include "app/logic/main_dialog_view.h"
#include "midi/driver.h"

namespace vessa::app {

class Win32Dialog : public MainDialogView {
 public:
  Win32Dialog(int instanceNumber, midi::MidiDriver& driver);
  ~Win32Dialog() override;

  // Builds the window from the template and runs it modally until it ends;
  // by then the worker has been joined and the engine released.
  void Run();
  // Every run's record goes to `file`; before Run.
  void KeepRunLog(std::filesystem::path file) { runLog_ = std::move(file); }
  // The window while it exists (for a test driving it from outside).
  HWND Window() const { return window_; }
  MainDialogLogic* Logic() { return logic_.get(); }

  // MainDialogView.
  void PostToUiThread(std::function<void()> call) override;
  bool OnUiThread() const override;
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

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog();
  void PlaceOnScreen();
  void OnCommand(int id);
  void RunNextCall();
  HWND Control(DialogControl control) const;

  const int instanceNumber_;
  midi::MidiDriver& driver_;
  std::filesystem::path runLog_;  // empty: no run log
  const DWORD uiThread_;
  HWND window_ = nullptr;
  HICON icon_ = nullptr;
  std::unique_ptr<MainDialogLogic> logic_;

  std::mutex callsMutex_;  // any thread posts, the UI thread runs
  std::deque<std::function<void()>> calls_;
};

// The About box, template 100, modal over `owner`.
void ShowAboutBox(HWND owner);

}  // namespace vessa::app
