// Enter as the operator presses it, to whichever control has the focus at
// that moment: it is the Execute command and never ends the dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>

#include "dialog_fixture.h"
#include "qt_test_environment.h"
#include "seen_box.h"
#include "tests/support/case_name.h"

namespace vessa::app::testing {
namespace {

constexpr int kMostTabsToAnyControl = 10;

// Moves the focus with the Tab key, as the operator would.
void TabTo(const char* id) {
  for (int tab = 0; tab < kMostTabsToAnyControl; ++tab) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    if (focused->objectName() == id) return;
    QTest::keyClick(focused, Qt::Key_Tab);
  }
  FAIL() << "Tab never reached " << id;
}

struct FocusCase {
  const char* name;
  const char* control;
};

void PrintTo(const FocusCase& c, std::ostream* os) {
  *os << c.name;
}

class EnterOnAFocusedControl : public DialogFixture,
                               public ::testing::WithParamInterface<FocusCase> {};

TEST_P(EnterOnAFocusedControl, StartsTheUpdateAndTheDialogStaysOpen) {
  rig_.AddSilentDevice(kUnitPortName);
  Open(1, WaitingTimings());
  TabTo(GetParam().control);
  PressEnterWhereTheFocusIs();
  ASSERT_TRUE(dialog_->isVisible());
  EXPECT_EQ(State(), ControlState::kRunning);
}

INSTANTIATE_TEST_SUITE_P(
    MainDialog, EnterOnAFocusedControl,
    ::testing::Values(FocusCase{.name = "Execute", .control = control_name::kOk},
                      FocusCase{.name = "Exit", .control = control_name::kCancel},
                      FocusCase{.name = "Rescan Device", .control = control_name::kRescanDevice},
                      FocusCase{.name = "status field", .control = control_name::kStatusText}),
    vessa::testing::NameOfCase());

// After a completed run Execute waits for Rescan Device, and so does Enter.
TEST_F(DialogFixture, EnterAfterACompletedRunDoesNothing) {
  rig_.AddUnit(kUnitPortName);
  Open(1);
  PressEnterWhereTheFocusIs();
  ASSERT_TRUE(WaitUntil([&] { return !dialog_->Session().WorkerRunning(); }));
  dialog_->Session().JoinWorker();
  ASSERT_EQ(State(), ControlState::kCompleted);

  SeenBox seen;
  ModalWatcher watcher(RecordAndDismiss(seen), dialog_.get());
  PressEnterWhereTheFocusIs();
  QApplication::processEvents();
  EXPECT_TRUE(dialog_->isVisible()) << "Enter ended the dialog after a completed run";
  EXPECT_EQ(State(), ControlState::kCompleted);
  EXPECT_FALSE(watcher.Handled()) << seen.text.toStdString();
  EXPECT_EQ(StatusText().text(), "Version update completed.");
}

// The error box gives the focus back to the dialog; Enter then tries again.
TEST_F(DialogFixture, EnterAfterAnErrorBoxStartsTheUpdateAgain) {
  rig_.AddSilentDevice(kUnitPortName);
  Open(1, ShortWait(&engine::EngineTimings::identityWait, std::chrono::milliseconds(50)));
  {
    SeenBox seen;
    ModalWatcher watcher(RecordAndDismiss(seen), dialog_.get());
    PressEnterWhereTheFocusIs();
    ASSERT_TRUE(
        WaitUntil([&] { return watcher.Handled() && !dialog_->Session().WorkerRunning(); }));
    ASSERT_EQ(seen.text, "Time out error(1)");
    ASSERT_EQ(State(), ControlState::kReady);
  }
  // A window manager gives the dialog back the activation once its box has
  // gone; the offscreen platform leaves that to us.
  dialog_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));

  SeenBox seen;
  ModalWatcher watcher(RecordAndDismiss(seen), dialog_.get());
  PressEnterWhereTheFocusIs();
  ASSERT_TRUE(dialog_->isVisible()) << "Enter ended the dialog after an error box";
  EXPECT_EQ(State(), ControlState::kRunning);
  ASSERT_TRUE(WaitUntil([&] { return watcher.Handled() && !dialog_->Session().WorkerRunning(); }));
  EXPECT_EQ(seen.text, "Time out error(1)");
  EXPECT_TRUE(dialog_->isVisible());
}

}  // namespace
}  // namespace vessa::app::testing
