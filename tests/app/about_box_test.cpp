/*
 * Checks the About box: the About menu item, the About system command and F1 each open it. It
 * shows the same fixed name in every instance, in a read-only field that Tab still reaches. OK and
 * Escape close it, and other commands open no box. Each test gives a ModalWatcher a callback that
 * inspects or dismisses the modal box, and Handled() then tells whether that callback ran.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>

#include "dialog_fixture.h"
#include "qt_test_environment.h"
#include "tests/support/case_name.h"

namespace vessa::app::testing {
namespace {

// The window title carries the instance number, as "(5)", but the name shown in the box does not.
constexpr const char* kFixedName = "ORVANE Rk5 System v2.00 Updater";

// What the box showed, copied inside the callback because the box is gone by the time trigger
// returns.
struct SeenAbout {
  QString caption;
  QString nameText;
  bool nameReadOnly = false;
  bool nameTakesTabFocus = false;
};

TEST_F(DialogFixture, AboutItemOpensTheBoxWithTheFixedNameInAnyInstance) {
  Open(5);
  ASSERT_TRUE(dialog_->windowTitle().endsWith("(5)"));
  auto* about = dialog_->findChild<QAction*>(control_name::kAboutAction);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->text(), "About ORVANE Vessa Series Updater(&A)...");

  SeenAbout seen;
  ModalWatcher watcher(
      [&](QWidget& box) {
        auto* name = box.findChild<QLineEdit*>(control_name::kAboutNameText);
        // A missing name field counts as empty, not read-only and not reached by Tab, so the
        // checks below fail instead of crashing.
        seen = {box.windowTitle(), name ? name->text() : "", name && name->isReadOnly(),
                name && (name->focusPolicy() & Qt::TabFocus)};
        box.findChild<QPushButton*>(control_name::kOk)->click();
      },
      dialog_.get());
  about->trigger();  // returns once the box is closed

  ASSERT_TRUE(watcher.Handled());
  EXPECT_EQ(seen.caption, "About Vessa Series Updater");
  EXPECT_EQ(seen.nameText, kFixedName);
  EXPECT_TRUE(seen.nameReadOnly);
  EXPECT_TRUE(seen.nameTakesTabFocus);
  // Nothing modal is left open once the box is dismissed.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

struct AboutCommandCase {
  const char* name;
  unsigned commandId;
  std::function<void(QWidget&)> close;
};

// Test listings show the case, not its bytes.
void PrintTo(const AboutCommandCase& c, std::ostream* os) {
  *os << c.name;
}

class AboutCommand : public DialogFixture,
                     public ::testing::WithParamInterface<AboutCommandCase> {};

TEST_P(AboutCommand, OpensTheBoxAndClosesItAgain) {
  Open(1);
  const AboutCommandCase& c = GetParam();
  ModalWatcher watcher(c.close, dialog_.get());
  // Only the case's command id and way of closing differ between the three runs.
  dialog_->OnSysCommand(c.commandId);
  EXPECT_TRUE(watcher.Handled());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

void ClickOk(QWidget& box) {
  box.findChild<QPushButton*>(control_name::kOk)->click();
}
void PressEscape(QWidget& box) {
  QTest::keyClick(&box, Qt::Key_Escape);
}

INSTANTIATE_TEST_SUITE_P(
    MainDialog, AboutCommand,
    ::testing::Values(AboutCommandCase{.name = "OK", .commandId = 0x10, .close = ClickOk},
                      AboutCommandCase{.name = "Escape", .commandId = 0x10, .close = PressEscape},
                      // Only the command's upper bits name it.
                      AboutCommandCase{
                          .name = "low bits set", .commandId = 0x1F, .close = ClickOk}),
    vessa::testing::NameOfCase());

TEST_F(DialogFixture, F1OpensTheAboutBox) {
  Open(1);
  dialog_->activateWindow();
  // F1 goes to the focused widget, which only an active window has.
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
  ModalWatcher watcher(ClickOk, dialog_.get());
  QTest::keyClick(dialog_.get(), Qt::Key_F1);
  EXPECT_TRUE(watcher.Handled());
}

TEST_F(DialogFixture, OtherCommandsOpenNoBox) {
  Open(1);
  ModalWatcher watcher([](QWidget& box) { box.close(); }, dialog_.get());
  dialog_->OnSysCommand(0x20);
  // Gives a box the command might have posted a chance to open before Handled is checked.
  QApplication::processEvents();
  EXPECT_FALSE(watcher.Handled());
}

}  // namespace
}  // namespace vessa::app::testing
