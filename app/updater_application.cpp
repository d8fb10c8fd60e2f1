#include "app/updater_application.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "app/main_dialog.h"
#include "platform/instance_lock.h"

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
  dialog.exec();
}

void UpdaterApplication::ShowRefusal() {
  // Captioned with the program's file name, as the desktop shows it.
  QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                  QString::fromStdString(platform::RefusalText()), QMessageBox::Ok);
  box.exec();
}

}  // namespace vessa::app
