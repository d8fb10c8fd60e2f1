#pragma once
// A main dialog view without a toolkit: it keeps what the logic shows, on the
// test's UI thread, and holds its error boxes open until the test dismisses
// them (or the logic closes them), serving the UI thread meanwhile.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/logic/main_dialog_view.h"
#include "ui_loop.h"

namespace vessa::app::testing {

struct SeenBox {
  std::string caption;
  std::string text;
};

// Everything here but the UiThread calls is for the UI thread only.
class FakeView : public MainDialogView {
 public:
  explicit FakeView(UiLoop& loop) : loop_(loop) {}
  // True when every call of the logic but the UiThread ones came on the UI
  // thread.
  bool AllCallsOnUiThread() const { return callsOffUiThread_.load() == 0; }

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
  void PostToUiThread(std::function<void()> call) override { loop_.Post(std::move(call)); }
  bool OnUiThread() const override { return loop_.IsCurrent(); }

  // The operator clicks OK on the open error box.
  void DismissErrorBox() { boxOpen = false; }

  // What the window shows.
  std::string title;
  std::map<DialogControl, std::string> texts;
  std::map<DialogControl, bool> enabled{
      {DialogControl::kExecute, true},     {DialogControl::kMidiInList, true},
      {DialogControl::kMidiOutList, true}, {DialogControl::kRescanDevice, true},
      {DialogControl::kStatusText, true},  {DialogControl::kStepText, true}};
  std::map<DialogControl, std::vector<std::string>> lists;
  std::map<DialogControl, std::int32_t> selections{{DialogControl::kMidiInList, -1},
                                                   {DialogControl::kMidiOutList, -1}};
  std::int32_t progressLower = 0;
  std::int32_t progressUpper = 0;
  std::int32_t progressPos = 0;
  // Every error box shown, in order; whether one is open now.
  std::vector<SeenBox> boxes;
  bool boxOpen = false;
  bool boxClosedByTheDialog = false;
  bool ended = false;
  // The step texts, in the order set.
  std::vector<std::string> steps;
  // How many calls have changed what the window shows.
  std::size_t changes = 0;

 private:
  void Changed();

  UiLoop& loop_;
  std::atomic<int> callsOffUiThread_{0};
};

}  // namespace vessa::app::testing
