/*
 * Takes the lowest free instance number from a system-wide lock kept in a member for the
 * application's lifetime. With no number free, it shows the refusal warning; otherwise it runs the
 * dialog for that number modally until it closes.
 */
#include "app/tq2_updator_app.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "app/tq2_updator_dlg.h"
#include "platform/instance_lock.h"

namespace vessa::app {

CTq2UpdatorApp::CTq2UpdatorApp(midi::MidiDriver& driver) : driver_(driver) {}

void CTq2UpdatorApp::InitInstance() {
  instanceLock_ = platform::CreateSystemInstanceLock();
  const int instanceNumber = platform::AcquireInstanceNumber(*instanceLock_);

  if (instanceNumber == 0) {
    ShowRefusal();
    return;
  }
  CTq2UpdatorDlg dialog(instanceNumber, driver_);
  dialog.exec();
}

void CTq2UpdatorApp::ShowRefusal() {
  // Captioned with the program's file name, as the desktop shows it.
  QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                  QString::fromStdString(platform::RefusalText()), QMessageBox::Ok);
  box.exec();
}

}  // namespace vessa::app
