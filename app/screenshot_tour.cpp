// vessa-updater-tour: takes the pictures of the dialog that the README shows.
// It updates a built-in virtual unit through the dialog of the first copy and
// saves the window in its Ready, Running and Completed states, and the About
// box, as PNG files in FOLDER. A program of its own, so that the shipped
// vessa-updater holds no virtual unit and no hook to start one.
//   usage: vessa-updater-tour FOLDER   (tools/screenshots.sh runs it)

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "app/dialog_templates.h"
#include "app/event_wait.h"
#include "app/main_dialog.h"
#include "engine/port_preselection.h"
#include "midi/loopback/driver.h"
#include "unit/loopback_unit.h"

namespace vessa::app {
namespace {

// The pictures show the first copy, whose title carries no number.
constexpr int kTourInstance = 1;
constexpr int kExitUsage = 2;
constexpr const char* kOtherPortName = "Midi Through Port-0";
constexpr std::chrono::seconds kTourPatience{300};
constexpr int kAboutGrabDelayMs = 300;

void WaitUntil(const std::function<bool()>& done) {
  ServeEventsUntil(done, kTourPatience);
}

void Settle() {
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    QThread::msleep(5);
  }
}

void Save(QWidget& window, const std::string& folder, const char* name) {
  Settle();
  const QString path = QString::fromStdString(folder) + "/" + name;
  if (!window.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

void RunScreenshotTour(int instanceNumber, const std::string& folder) {
  auto driver = midi::loopback::CreateLoopbackDriver();
  auto other = driver->AddDevice(kOtherPortName);
  // The port name the dialog preselects for this instance.
  const std::string unitPortName = engine::PreferredPortNames(instanceNumber).back();
  unit::LoopbackUnit unit(*driver, unitPortName);
  {
    MainDialog dialog(instanceNumber, *driver);
    dialog.show();
    Save(dialog, folder, "main-ready.png");

    auto* progress = dialog.findChild<QProgressBar*>(control_name::kProgress);
    auto* status = dialog.findChild<QLineEdit*>(control_name::kStatusText);
    dialog.findChild<QPushButton*>(control_name::kOk)->click();
    // Well into the largest image, so the bar shows a run under way.
    WaitUntil([&] {
      return progress->maximum() > 1000000 && progress->value() > progress->maximum() / 3;
    });
    Save(dialog, folder, "main-running.png");
    WaitUntil([&] { return !dialog.Session().UpdateInProgress(); });
    Save(dialog, folder, "main-completed.png");
    std::printf("completed: %s\n", qPrintable(status->text()));

    QTimer::singleShot(kAboutGrabDelayMs, [&folder] {
      if (QWidget* about = QApplication::activeModalWidget()) {
        Save(*about, folder, "about-box.png");
        about->close();
      }
    });
    dialog.OnSysCommand(kIdmAboutBox);
    dialog.reject();
  }
}

}  // namespace
}  // namespace vessa::app

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vessa-updater-tour FOLDER\n");
    return vessa::app::kExitUsage;
  }
  QApplication application(argc, argv);
  vessa::app::RunScreenshotTour(vessa::app::kTourInstance, argv[1]);
  return 0;
}
