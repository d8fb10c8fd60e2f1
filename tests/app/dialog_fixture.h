#pragma once
// A main dialog over a private loopback driver, with helpers to reach its
// controls by id and to check which of the three control states it is in.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/dialog_templates.h"
#include "app/main_dialog.h"
#include "engine/engine_timings.h"
#include "tests/support/dialog_cases.h"
#include "tests/support/loopback_rig.h"
#include "tests/support/test_timings.h"

namespace vessa::app::testing {

using vessa::testing::GenerousTimings;
using vessa::testing::kUnitPortName;
using vessa::testing::ShortWait;
using vessa::testing::WaitingTimings;

enum class ControlState { kReady, kRunning, kCompleted, kOther };

class DialogFixture : public ::testing::Test {
 protected:
  void Open(int instanceNumber, engine::EngineTimings timings = GenerousTimings()) {
    dialog_ = std::make_unique<MainDialog>(instanceNumber, rig_.Driver(), timings);
    dialog_->show();
    // Keys go where the focus is, and only an active window has focus.
    dialog_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
  }

  // Enter as the operator presses it: to whichever control has the focus.
  void PressEnterWhereTheFocusIs() {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "nothing has the focus";
    ASSERT_TRUE(dialog_->isAncestorOf(focused)) << focused->objectName().toStdString();
    QTest::keyClick(focused, Qt::Key_Return);
  }

  template <typename T>
  T& Control(const char* id) {
    T* control = dialog_->findChild<T*>(id);
    EXPECT_NE(control, nullptr) << "no control " << id;
    return *control;
  }
  QComboBox& MidiIn() { return Control<QComboBox>(control_name::kMidiInList); }
  QComboBox& MidiOut() { return Control<QComboBox>(control_name::kMidiOutList); }
  QPushButton& Execute() { return Control<QPushButton>(control_name::kOk); }
  QPushButton& Exit() { return Control<QPushButton>(control_name::kCancel); }
  QPushButton& Rescan() { return Control<QPushButton>(control_name::kRescanDevice); }
  QLineEdit& StatusText() { return Control<QLineEdit>(control_name::kStatusText); }
  QLineEdit& StepText() { return Control<QLineEdit>(control_name::kStepText); }
  QProgressBar& Progress() { return Control<QProgressBar>(control_name::kProgress); }

  ControlState State() {
    const bool lists = MidiIn().isEnabled() && MidiOut().isEnabled();
    const bool noLists = !MidiIn().isEnabled() && !MidiOut().isEnabled();
    const bool running = dialog_->Session().UpdateInProgress();
    if (!Exit().isEnabled()) return ControlState::kOther;
    if (lists && Execute().isEnabled() && Rescan().isEnabled() && !running) {
      return ControlState::kReady;
    }
    if (noLists && !Execute().isEnabled() && !Rescan().isEnabled() && running) {
      return ControlState::kRunning;
    }
    if (lists && !Execute().isEnabled() && Rescan().isEnabled() && !running) {
      return ControlState::kCompleted;
    }
    return ControlState::kOther;
  }

  // The devices outlive the dialog.
  vessa::testing::LoopbackRig rig_;
  std::unique_ptr<MainDialog> dialog_;
};

}  // namespace vessa::app::testing
