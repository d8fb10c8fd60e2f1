#pragma once
// The main dialog's logic over a fake view, on a UI thread of the test's own,
// against devices on a private loopback driver. The operator's commands are
// posted to the UI thread as a window's events are; what the view shows is
// read there.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/logic/main_dialog_logic.h"
#include "engine/engine_timings.h"
#include "fake_view.h"
#include "tests/support/dialog_cases.h"
#include "tests/support/loopback_rig.h"
#include "tests/support/test_timings.h"
#include "ui_loop.h"

namespace vessa::app {

inline void PrintTo(DialogState state, std::ostream* os) {
  constexpr const char* kNames[] = {"Ready", "Running", "Completed"};
  *os << kNames[static_cast<int>(state)];
}

}  // namespace vessa::app

namespace vessa::app::testing {

using vessa::testing::GenerousTimings;
using vessa::testing::kUnitPortName;
using vessa::testing::ShortWait;
using vessa::testing::WaitingTimings;

// Only the identity wait is short: for runs whose point is a silent unit.
inline engine::EngineTimings ShortIdentityWait() {
  return ShortWait(&engine::EngineTimings::identityWait, std::chrono::milliseconds(50));
}

// Which controls the view shows enabled.
struct ShownControls {
  bool midiIn;
  bool midiOut;
  bool execute;
  bool rescan;
  bool operator==(const ShownControls&) const = default;
};

inline void PrintTo(const ShownControls& c, std::ostream* os) {
  *os << "lists " << c.midiIn << c.midiOut << " execute " << c.execute << " rescan " << c.rescan;
}

inline ShownControls ControlsOf(DialogState state) {
  switch (state) {
    case DialogState::kReady:
      return {true, true, true, true};
    case DialogState::kRunning:
      return {false, false, false, false};
    case DialogState::kCompleted:
      break;
  }
  return {true, true, false, true};
}

class LogicFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    loop_.Call([this] { logic_.reset(); });
    EXPECT_TRUE(view_.AllCallsOnUiThread());
  }

  void Open(int instanceNumber, engine::EngineTimings timings = GenerousTimings()) {
    loop_.Call([&] {
      logic_ = std::make_unique<MainDialogLogic>(view_, instanceNumber, rig_.Driver(), timings);
      logic_->OnInitDialog();
    });
  }

  // The operator's command, posted to the UI thread; an error box it opens
  // holds it there until dismissed.
  void Press(std::function<void(MainDialogLogic&)> command) {
    loop_.Post([this, command = std::move(command)] { command(*logic_); });
  }

  // Runs `work` on the UI thread with the logic and the view.
  template <typename Work>
  auto OnUi(Work work) {
    return loop_.Call([&] { return work(*logic_, view_); });
  }

  bool WaitOnUiFor(const std::function<bool(MainDialogLogic&, FakeView&)>& holds,
                   std::chrono::milliseconds patience = kPatience) {
    return WaitOnUi(
        loop_, [&] { return holds(*logic_, view_); }, patience);
  }
  bool WaitForErrorBox() {
    return WaitOnUiFor([](MainDialogLogic&, FakeView& view) { return view.boxOpen; });
  }
  bool WaitForTheWorkerToEnd() {
    return WaitOnUiFor(
        [](MainDialogLogic& logic, FakeView&) { return !logic.Session().WorkerRunning(); });
  }
  void DismissErrorBox() {
    OnUi([](MainDialogLogic&, FakeView& view) { view.DismissErrorBox(); });
  }

  // The logic's state, after checking that the view shows its controls.
  DialogState State() {
    return OnUi([](MainDialogLogic& logic, FakeView& view) {
      const DialogState state = logic.State();
      const ShownControls shown{
          view.enabled[DialogControl::kMidiInList], view.enabled[DialogControl::kMidiOutList],
          view.enabled[DialogControl::kExecute], view.enabled[DialogControl::kRescanDevice]};
      EXPECT_EQ(shown, ControlsOf(state)) << "state " << static_cast<int>(state);
      return state;
    });
  }

  // The devices outlive the logic.
  vessa::testing::LoopbackRig rig_;
  UiLoop loop_;
  FakeView view_{loop_};
  // Made, used and destroyed on the UI thread.
  std::unique_ptr<MainDialogLogic> logic_;
};

}  // namespace vessa::app::testing
