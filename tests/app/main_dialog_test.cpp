/*
 * Drives the Qt dialog through DialogFixture: preselection in both port lists, the title and tab
 * order, update runs started by Execute and by Enter, error boxes, and closing during a run. A
 * ModalWatcher meets each modal box over the dialog. Its callback either records the box into a
 * SeenBox and dismisses it, or closes the dialog instead. The worker thread runs alongside the
 * test, which polls with WaitUntil and reads the controls through State() as Ready, Running or
 * Completed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "qt_test_environment.h"
#include "seen_box.h"
#include "tests/support/case_name.h"

namespace vessa::app::testing {
namespace {

using vessa::testing::NameOfCase;

// ---- Preselection -------------------------------------------------------

struct PreselectionCase {
  const char* name;
  // Instance to open for; it decides which port name counts as a match.
  int instance;
  // Devices added in this order, which is also the order both lists show.
  std::vector<std::string> ports;
  // Index expected in both lists, -1 when no name matches.
  int expected;
};

// Test listings show the case, not its bytes.
void PrintTo(const PreselectionCase& c, std::ostream* os) {
  *os << c.name;
}

class Preselection : public DialogFixture,
                     public ::testing::WithParamInterface<PreselectionCase> {};

// The cases show the rule. A port named for the instance is selected, and the last of several
// wins. Letter case must match exactly. From instance 2 on, only a name with the " (N)" suffix
// counts.
TEST_P(Preselection, SelectsTheLastPortNamedForTheInstance) {
  const PreselectionCase& c = GetParam();
  for (const std::string& name : c.ports) rig_.AddSilentDevice(name);
  Open(c.instance);

  // Both combo boxes hold every port and the same preselection; the object name tells which one
  // failed.
  for (QComboBox* list : {&MidiIn(), &MidiOut()}) {
    ASSERT_EQ(list->count(), static_cast<int>(c.ports.size()));
    EXPECT_EQ(list->currentIndex(), c.expected) << list->objectName().toStdString();
  }
  // Execute stays available whether or not anything matched.
  EXPECT_EQ(State(), ControlState::kReady);
}

// Given as UTF-8 byte escapes. The cases use it bare for instance 1 and with " (3)" for instance
// 3, so preselection is checked on a non-ASCII name.
const std::string kJapaneseName =
    "USB \xE3\x82\xAA\xE3\x83\xBC\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xAA "
    "\xE3\x83\x87\xE3\x83\x90\xE3\x82\xA4\xE3\x82\xB9";

// In the last-match case, the exact name at index 0 and the maker's name at 2 both match instance
// 1, and 2 is expected. Three letter-case variants give no match.
INSTANTIATE_TEST_SUITE_P(
    MainDialog, Preselection,
    ::testing::Values(
        PreselectionCase{.name = "instance 1, exact name",
                         .instance = 1,
                         .ports = {"Midi Through", "USB Audio Device"},
                         .expected = 1},
        PreselectionCase{.name = "instance 1, maker's name",
                         .instance = 1,
                         .ports = {"ORVANE Vessa Series", "Other"},
                         .expected = 0},
        PreselectionCase{.name = "instance 2, numbered name",
                         .instance = 2,
                         .ports = {"USB Audio Device", "USB Audio Device (2)", "Other"},
                         .expected = 1},
        PreselectionCase{.name = "instance 2, bare names only",
                         .instance = 2,
                         .ports = {"USB Audio Device", "ORVANE Vessa Series"},
                         .expected = -1},
        PreselectionCase{.name = "letter case differs",
                         .instance = 1,
                         .ports = {"usb audio device", "ORVANE VESSA SERIES", "Usb Audio Device"},
                         .expected = -1},
        PreselectionCase{.name = "the last match wins over an earlier base name",
                         .instance = 1,
                         .ports = {"USB Audio Device", "Other", "ORVANE Vessa Series", "Other"},
                         .expected = 2},
        PreselectionCase{.name = "Japanese name, instance 1",
                         .instance = 1,
                         .ports = {"Other", kJapaneseName},
                         .expected = 1},
        PreselectionCase{.name = "Japanese name, instance 3",
                         .instance = 3,
                         .ports = {kJapaneseName + " (3)", kJapaneseName, "USB Audio Device (2)"},
                         .expected = 0},
        PreselectionCase{.name = "no devices at all", .instance = 1, .ports = {}, .expected = -1}),
    NameOfCase());

// Only Other is listed at open, so nothing is preselected. The hand-set index 0 must then be
// replaced by the rescan's choice of the new port at index 1.
TEST_F(DialogFixture, RescanRebuildsTheListsAndPreselectsAgain) {
  rig_.AddSilentDevice("Other");
  Open(1);
  MidiIn().setCurrentIndex(0);
  rig_.AddSilentDevice(kUnitPortName);
  Rescan().click();
  EXPECT_EQ(MidiIn().count(), 2);
  EXPECT_EQ(MidiIn().currentIndex(), 1);
  EXPECT_EQ(MidiOut().currentIndex(), 1);
}

// ---- Window -------------------------------------------------------------

TEST_F(DialogFixture, TitleCarriesTheInstanceNumberFromTwoOn) {
  Open(1);
  EXPECT_EQ(dialog_->windowTitle(), "ORVANE Rk5 System v2.00 Updater");
  // Destroys the first dialog so that Open builds a fresh one for instance 12.
  dialog_.reset();
  Open(12);
  EXPECT_EQ(dialog_->windowTitle(), "ORVANE Rk5 System v2.00 Updater (12)");
}

TEST_F(DialogFixture, TabOrderFollowsTheTemplate) {
  Open(1);
  std::vector<std::string> order;
  QWidget* widget = &Execute();
  // Walks the focus chain from Execute and keeps only widgets that take Tab focus, until it comes
  // round to Execute again. The 20-entry cap stops a chain that never returns.
  do {
    if (widget->focusPolicy() & Qt::TabFocus) order.push_back(widget->objectName().toStdString());
    widget = widget->nextInFocusChain();
  } while (widget != &Execute() && order.size() < 20);
  // Execute is IDOK and Exit is IDCANCEL; the numbered object names follow them.
  EXPECT_EQ(order,
            (std::vector<std::string>{"IDOK", "IDCANCEL", "1000", "1001", "1003", "1004", "1006"}));
}

// ---- Update runs --------------------------------------------------------

TEST_F(DialogFixture, ExecuteRunsTheUpdateToCompletion) {
  // An answering unit, so the run goes through; the reference is kept to check its images
  // afterwards.
  const unit::VirtualUnit& unit = rig_.AddUnit(kUnitPortName);
  Open(1);
  Execute().click();
  EXPECT_EQ(State(), ControlState::kRunning);

  // The worker still makes window calls after clearing the flag, and they
  // need this thread's event loop: wait for it to end, then join.
  ASSERT_TRUE(WaitUntil([&] { return !dialog_->Session().WorkerRunning(); }));
  dialog_->Session().JoinWorker();
  EXPECT_EQ(StatusText().text(), "Version update completed.");
  // The step label holds only the last of the worker's step texts.
  EXPECT_EQ(StepText().text(), "10/10");
  EXPECT_GT(Progress().maximum(), 0);
  EXPECT_EQ(Progress().value(), Progress().maximum());
  EXPECT_EQ(unit.FirstImageNotInPlace(), std::nullopt);

  EXPECT_EQ(State(), ControlState::kCompleted) << "Execute waits for Rescan Device";
  Rescan().click();
  EXPECT_EQ(State(), ControlState::kReady);
}

class FailedRun : public DialogFixture,
                  public ::testing::WithParamInterface<vessa::testing::FailedRunCase> {};

TEST_P(FailedRun, ShowsOneErrorBoxThenTheControlsAreBack) {
  const vessa::testing::FailedRunCase& c = GetParam();
  if (c.unitAnswers) {
    unit::UnitOptions options;
    options.identity = c.identity;
    rig_.AddUnit(kUnitPortName, options);
  } else {
    rig_.AddSilentDevice(kUnitPortName);
  }
  // Only a unit that stays silent is waited out; an answering one gets the
  // whole generous wait, so a busy machine cannot turn its refusal into a
  // time-out.
  Open(1, c.unitAnswers
              ? GenerousTimings()
              : ShortWait(&engine::EngineTimings::identityWait, std::chrono::milliseconds(50)));

  // Filled in by the watcher's callback when the box appears.
  SeenBox seen;
  // Records any modal box over the dialog into seen and dismisses it, which lets the held worker
  // go on.
  ModalWatcher watcher(RecordAndDismiss(seen), dialog_.get());
  Execute().click();
  // Both must hold: the box was handled, and the worker released by its dismissal has ended.
  ASSERT_TRUE(WaitUntil([&] { return watcher.Handled() && !dialog_->Session().WorkerRunning(); }));

  EXPECT_EQ(seen.caption, "Error");
  EXPECT_EQ(seen.text, c.text);
  // A critical box offering only OK.
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.buttons, QMessageBox::Ok);
  EXPECT_EQ(State(), ControlState::kReady);
}

INSTANTIATE_TEST_SUITE_P(MainDialog, FailedRun,
                         ::testing::ValuesIn(vessa::testing::kFailedRunCases), NameOfCase());

TEST_F(DialogFixture, ExecuteDuringARunSaysInProgressAndTheRunGoesOn) {
  rig_.AddSilentDevice(kUnitPortName);
  Open(1, WaitingTimings());
  Execute().click();
  ASSERT_EQ(State(), ControlState::kRunning);

  SeenBox seen;
  ModalWatcher watcher(RecordAndDismiss(seen), dialog_.get());
  // The button is disabled and the focus has moved on to Exit; Enter is
  // still the Execute command.
  PressEnterWhereTheFocusIs();
  // Checked before waiting on the box, so a dialog ended by Enter fails here rather than in a
  // wait.
  ASSERT_TRUE(dialog_->isVisible()) << "Enter ended the dialog during a run";
  ASSERT_TRUE(WaitUntil([&] { return watcher.Handled(); }));
  EXPECT_EQ(seen.text, "In Progress.");
  EXPECT_EQ(State(), ControlState::kRunning);
  // The refused command left the first run going.
  EXPECT_TRUE(dialog_->Session().WorkerRunning());
}

TEST_F(DialogFixture, EnterInAPortListStartsAnUpdateAndTheDialogStaysOpen) {
  rig_.AddSilentDevice(kUnitPortName);
  Open(1, WaitingTimings());
  // Return in the focused input list is the Execute command too, and the dialog must stay open.
  QTest::keyClick(&MidiIn(), Qt::Key_Return);
  EXPECT_EQ(State(), ControlState::kRunning);
  EXPECT_TRUE(dialog_->isVisible());
}

// ---- Closing ------------------------------------------------------------

struct ClosingCase {
  const char* name;
  // Closes the dialog by one route: the Exit button, the Escape key or the window's close.
  std::function<void(MainDialog&)> close;
};

void PrintTo(const ClosingCase& c, std::ostream* os) {
  *os << c.name;
}

class ClosingDuringARun : public DialogFixture,
                          public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingDuringARun, EndsTheWaitingWorkerQuietlyAndClosesThePorts) {
  midi::loopback::LoopbackDevice& device = rig_.AddSilentDevice(kUnitPortName);
  Open(1, WaitingTimings());
  Execute().click();
  ASSERT_EQ(State(), ControlState::kRunning);

  SeenBox seen;
  ModalWatcher watcher(RecordAndDismiss(seen), dialog_.get());
  // Closes mid-run while the worker still waits on the silent device.
  GetParam().close(*dialog_);
  // Lets pending events run before the checks, including those caused by the close.
  QApplication::processEvents();

  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_FALSE(dialog_->Session().WorkerRunning());
  // The watcher was never called, so the closing run raised no box.
  EXPECT_FALSE(watcher.Handled()) << "a closing run shows no message: " << seen.text.toStdString();
  // Sending from the device must fail once the dialog has closed its input port.
  EXPECT_FALSE(device.Send(vessa::testing::kHostInputProbe)) << "the input port is still open";
}

INSTANTIATE_TEST_SUITE_P(
    MainDialog, ClosingDuringARun,
    ::testing::Values(ClosingCase{.name = "Exit",
                                  .close =
                                      [](MainDialog& d) {
                                        // Exit is the button named by control_name::kCancel.
                                        d.findChild<QPushButton*>(control_name::kCancel)->click();
                                      }},
                      ClosingCase{
                          .name = "Escape",
                          .close = [](MainDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
                      ClosingCase{.name = "close box", .close = [](MainDialog& d) { d.close(); }}),
    NameOfCase());

TEST_F(DialogFixture, ClosingWhileAnErrorBoxHoldsTheWorkerClosesTheBoxToo) {
  rig_.AddSilentDevice(kUnitPortName);
  // A 20 ms identity wait makes the silent device time out soon, which opens the error box.
  Open(1, ShortWait(&engine::EngineTimings::identityWait, std::chrono::milliseconds(20)));

  // Instead of dismissing the box, the callback closes the dialog while the box still holds the
  // worker.
  ModalWatcher watcher([&](QWidget&) { dialog_->reject(); }, dialog_.get());
  Execute().click();
  ASSERT_TRUE(WaitUntil([&] { return watcher.Handled() && !dialog_->isVisible(); }));

  // No modal box outlives the dialog.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // The worker, released when the box went, has ended.
  EXPECT_FALSE(dialog_->Session().WorkerRunning());
}

}  // namespace
}  // namespace vessa::app::testing
