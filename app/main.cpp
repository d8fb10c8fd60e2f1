// vessa-updater: rewrites the flash of a connected unit through a dialog.

#include <QApplication>

#include "app/updater_application.h"
#include "midi/system_driver.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  vessa::app::UpdaterApplication updater(vessa::midi::SystemMidiDriver());
  updater.InitInstance();
  return 0;
}
