// vessa-updater.exe: the operator's program on Windows. Each copy takes the
// lowest free instance number and runs the main dialog over the system's
// MIDI devices; a twenty-first copy refuses to start.
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include "app/win32/win32_dialog.h"
#include "midi/system_driver.h"
#include "platform/instance_lock.h"
#include "platform/run_log_path.h"
#include "platform/windows_text.h"

namespace {

// The refusal's caption: the program's file name without its extension.
std::wstring ProgramTitle() {
  wchar_t path[MAX_PATH];
  std::wstring name(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  name.erase(0, name.find_last_of(L"\\/") + 1);
  return name.substr(0, name.find_last_of(L'.'));
}

}  // namespace

int main() {
  using namespace vessa;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  // Held until the process ends; the system frees the number however it ends.
  const auto instanceLock = platform::CreateSystemInstanceLock();
  const int instance = platform::AcquireInstanceNumber(*instanceLock);
  if (instance == 0) {
    MessageBoxW(nullptr, platform::WideFromUtf8(platform::RefusalText()).c_str(),
                ProgramTitle().c_str(), MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  app::Win32Dialog dialog(instance, midi::SystemMidiDriver());
  // %LOCALAPPDATA%\vessa-updater\runs.jsonl; without a folder there is no log.
  dialog.KeepRunLog(platform::DefaultRunLogPath());
  dialog.Run();
  return 0;
}
