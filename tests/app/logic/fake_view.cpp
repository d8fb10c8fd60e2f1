/*
 * Records in public fields everything the logic shows. Each change counts in `changes`, and any
 * call made off the UI loop's thread counts against AllCallsOnUiThread. ShowErrorBox blocks the
 * way a modal box does: it serves the UI loop until DismissErrorBox or the logic's CloseErrorBox
 * clears boxOpen.
 */
#include "fake_view.h"

namespace vessa::app::testing {

void FakeView::Changed() {
  if (!loop_.IsCurrent()) ++callsOffUiThread_;
  ++changes;
}

void FakeView::SetTitle(const std::string& text) {
  Changed();
  title = text;
}

void FakeView::SetText(DialogControl control, const std::string& text) {
  Changed();
  texts[control] = text;
  if (control == DialogControl::kStepText) steps.push_back(text);
}

void FakeView::SetEnabled(DialogControl control, bool enable) {
  Changed();
  enabled[control] = enable;
}

void FakeView::FillList(DialogControl list, const std::vector<std::string>& items) {
  Changed();
  lists[list] = items;
  // A refilled list starts with nothing picked.
  selections[list] = -1;
}

void FakeView::SelectIndex(DialogControl list, std::int32_t index) {
  Changed();
  // An index outside the list, such as 2 on a two-item list, picks nothing (-1).
  const bool listed = index >= 0 && static_cast<std::size_t>(index) < lists[list].size();
  selections[list] = listed ? index : -1;
}

std::int32_t FakeView::SelectedIndex(DialogControl list) {
  // A read is checked for its thread but is not a change.
  if (!loop_.IsCurrent()) ++callsOffUiThread_;
  return selections[list];
}

void FakeView::SetProgressRange(std::int32_t lower, std::int32_t upper) {
  Changed();
  progressLower = lower;
  progressUpper = upper;
}

void FakeView::SetProgressPos(std::int32_t position) {
  Changed();
  progressPos = position;
}

void FakeView::ShowErrorBox(const std::string& caption, const std::string& text) {
  Changed();
  boxes.push_back({caption, text});
  boxOpen = true;
  // Runs the loop's queued calls from inside this call, so posted commands can reach the logic
  // while the box is open.
  loop_.ServeUntil([this] { return !boxOpen; });
}

void FakeView::CloseErrorBox() {
  if (!loop_.IsCurrent()) ++callsOffUiThread_;
  // With no box open this does nothing, so boxClosedByTheDialog is set only when the logic closed
  // a box that was really showing.
  if (!boxOpen) return;
  boxOpen = false;
  boxClosedByTheDialog = true;
}

void FakeView::EndDialog() {
  Changed();
  ended = true;
}

}  // namespace vessa::app::testing
