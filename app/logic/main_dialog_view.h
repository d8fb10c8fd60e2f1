#pragma once
// What the main dialog's logic needs of a window: a few controls to set, two
// port lists, a progress bar, a blocking error box, and the UI thread to post
// the worker's calls to. A toolkit's dialog implements it and forwards its
// events (buttons, keys, closing) to MainDialogLogic. Every operation but the
// UiThread ones is called on the UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "app/logic/ui_thread.h"

namespace vessa::app {

// The controls the logic sets. Exit and the rest are the view's own.
enum class DialogControl {
  kExecute,
  kMidiInList,
  kMidiOutList,
  kRescanDevice,
  kStatusText,
  kStepText,
};

class MainDialogView : public UiThread {
 public:
  virtual void SetTitle(const std::string& text) = 0;
  // Text controls: the status and step fields. UTF-8.
  virtual void SetText(DialogControl control, const std::string& text) = 0;
  virtual void SetEnabled(DialogControl control, bool enabled) = 0;

  // Port lists: replaces the items, leaving none selected.
  virtual void FillList(DialogControl list, const std::vector<std::string>& items) = 0;
  // -1 selects nothing.
  virtual void SelectIndex(DialogControl list, std::int32_t index) = 0;
  // -1 when nothing is selected.
  virtual std::int32_t SelectedIndex(DialogControl list) = 0;

  virtual void SetProgressRange(std::int32_t lower, std::int32_t upper) = 0;
  virtual void SetProgressPos(std::int32_t position) = 0;

  // A modal error box with an OK button; returns once it is dismissed or
  // closed by CloseErrorBox, serving the UI thread's events meanwhile.
  virtual void ShowErrorBox(const std::string& caption, const std::string& text) = 0;
  // Closes the open error box, if there is one, as if dismissed.
  virtual void CloseErrorBox() = 0;
  // Ends the dialog; the logic has torn down already.
  virtual void EndDialog() = 0;
};

}  // namespace vessa::app
