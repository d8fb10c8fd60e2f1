#include "app/updater_application.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <cstdio>

#include "app/main_dialog.h"
#include "platform/instance_lock.h"
#include "platform/run_log_path.h"

namespace vessa::app {

UpdaterApplication::UpdaterApplication(midi::MidiDriver& driver) : driver_(driver) {}

void UpdaterApplication::InitInstance() {
  instanceLock_ = platform::CreateSystemInstanceLock();
  const int instanceNumber = platform::AcquireInstanceNumber(*instanceLock_);

  if (instanceNumber == 0) {
    ShowRefusal();
    return;
  }
  MainDialog dialog(instanceNumber, driver_);
  // The window has no place to say it: a missing log folder goes to stderr.
  if (const auto runLog = platform::DefaultRunLogPath(); !runLog.empty()) {
    dialog.KeepRunLog(runLog);
  } else {
    std::fputs(
        "vessa-updater: no folder for the run log: neither XDG_DATA_HOME nor HOME "
        "names one\n",
        stderr);
  }
  dialog.exec();
}

void UpdaterApplication::ShowRefusal() {
  // Captioned with the program's file name, as the desktop shows it.
  QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                  QString::fromStdString(platform::RefusalText()), QMessageBox::Ok);
  box.exec();
}

}  // namespace vessa::app
