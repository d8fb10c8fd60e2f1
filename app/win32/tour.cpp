// vessa-updater-tour.exe: the Windows dialog driven from outside against a
// built-in virtual unit, as an operator would: it checks the window against
// template 103, runs an update to its end, shows an error box, opens the
// About box from the system menu and closes the window in the middle of a
// second run. Every step prints a line; a failed check ends with status 1.
// With --instance N it is copy N (1 by default), opening at that copy's place.
// With --shots it stops at each state, says "shoot NAME X Y W H" (the
// window's place on the screen) and goes on once a line comes on stdin, so
// that tools/windows-screenshots.sh can photograph it.
//   usage: vessa-updater-tour.exe [--instance N] [--shots]
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "app/dialog_templates.h"
#include "app/win32/resource_ids.h"
#include "app/win32/win32_dialog.h"
#include "engine/plan_placements.h"
#include "engine/port_preselection.h"
#include "midi/loopback/driver.h"
#include "platform/instance_lock.h"
#include "platform/windows_text.h"
// windows.h makes LoadString a macro of its own; ours is meant.
#undef LoadString
#include "resources/string_table.h"
#include "unit/loopback_unit.h"

namespace vessa::app {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 300s;
constexpr const char* kOtherPortName = "Midi Through Port-0";
constexpr const wchar_t* kDialogClass = L"#32770";
// The text control of a message box.
constexpr int kMessageBoxText = 0xFFFF;

std::atomic<bool> failed{false};
bool shots = false;
int tourInstance = 1;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void Check(bool ok, const std::string& what) {
  Say(std::string(ok ? "ok: " : "FAILED: ") + what);
  if (!ok) failed = true;
}

bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::string Text(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return platform::Utf8FromWide(text);
}

// A top-level dialog of this thread's process owned by `owner` (a message
// box or the About box), or null.
HWND OwnedDialog(HWND owner) {
  struct Search {
    HWND owner;
    HWND found;
  } search{owner, nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId() && GetWindow(window, GW_OWNER) == s->owner &&
            std::wcscmp(name, kDialogClass) == 0 && IsWindowVisible(window)) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void Shoot(HWND window, const char* name) {
  if (!shots) return;
  std::this_thread::sleep_for(300ms);  // let it paint
  RECT place{};
  GetWindowRect(window, &place);
  std::printf("shoot %s %ld %ld %ld %ld\n", name, place.left, place.top, place.right - place.left,
              place.bottom - place.top);
  std::fflush(stdout);
  char answer[16];
  static_cast<void>(std::fgets(answer, sizeof answer, stdin));
}

// Each control sits where template 103 puts it, in this window's dialog units.
void CheckLayout(HWND dialog) {
  struct Placed {
    int id;
    DialogRect rect;
  };
  const Placed controls[] = {
      {IDOK, main_template::kExecute},
      {IDCANCEL, main_template::kExit},
      {IDC_MIDI_IN, main_template::kMidiInList},
      {IDC_MIDI_OUT, main_template::kMidiOutList},
      {IDC_PROGRESS, main_template::kProgress},
      {IDC_STATUS, main_template::kStatusText},
      {IDC_RESCAN, main_template::kRescanDevice},
      {IDC_STEP, main_template::kStepText},
  };
  for (const Placed& control : controls) {
    // The dialog manager converts the place and the size each on its own.
    RECT units{control.rect.x, control.rect.y, control.rect.width, control.rect.height};
    MapDialogRect(dialog, &units);
    RECT actual{};
    GetWindowRect(GetDlgItem(dialog, control.id), &actual);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&actual), 2);
    // A closed combo box is as high as its edit part; its place and width count.
    const bool combo = control.id == IDC_MIDI_IN || control.id == IDC_MIDI_OUT;
    Check(actual.left == units.left && actual.top == units.top &&
              actual.right - actual.left == units.right &&
              (combo || actual.bottom - actual.top == units.bottom),
          "control " + std::to_string(control.id) + " is where template 103 puts it");
  }
  RECT client{0, 0, main_template::kWidth, main_template::kHeight};
  MapDialogRect(dialog, &client);
  RECT actual{};
  GetClientRect(dialog, &actual);
  Check(actual.right == client.right && actual.bottom == client.bottom,
        "the window is as large as template 103");
}

// Copies side by side fill the first row of the work area from its left
// edge, so a copy whose row has room opens its own widths along it.
void CheckPlace(HWND dialog) {
  RECT frame{};
  GetWindowRect(dialog, &frame);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  const LONG width = frame.right - frame.left;
  Check(frame.left >= work.left && frame.top >= work.top && frame.right <= work.right &&
            frame.bottom <= work.bottom,
        "the window lies wholly in the work area");
  if (tourInstance * width <= work.right - work.left) {
    Check(frame.left == work.left + (tourInstance - 1) * width && frame.top == work.top,
          "copy " + std::to_string(tourInstance) + " opens at its place in the first row");
  }
}

void Press(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

LRESULT Progress(HWND dialog, UINT message) {
  return SendMessageW(GetDlgItem(dialog, IDC_PROGRESS), message, 0, 0);
}

bool WritingLargestImage(HWND dialog) {
  const LRESULT upper = SendMessageW(GetDlgItem(dialog, IDC_PROGRESS), PBM_GETRANGE, FALSE, 0);
  return upper > 1000000 && Progress(dialog, PBM_GETPOS) > upper / 3;
}

void Tour(std::atomic<bool>& runEnded) {
  const std::wstring title = platform::WideFromUtf8(platform::InstanceName(tourInstance));
  HWND dialog = nullptr;
  Check(WaitUntil([&] { return (dialog = FindWindowW(kDialogClass, title.c_str())) != nullptr; }),
        "the main dialog opens with its instance's title");
  if (dialog == nullptr) return;
  CheckLayout(dialog);
  CheckPlace(dialog);
  const std::string unitPort = engine::PreferredPortNames(tourInstance).back();
  Check(Text(GetDlgItem(dialog, IDC_MIDI_OUT)) == unitPort, "the unit's port is preselected");
  Shoot(dialog, "main-ready");

  Press(dialog, IDOK);
  Check(WaitUntil([&] { return WritingLargestImage(dialog); }), "the run writes the largest image");
  Shoot(dialog, "main-running");
  const std::string completed(resources::LoadString(resources::kIdsUpdateCompleted));
  Check(WaitUntil([&] { return Text(GetDlgItem(dialog, IDC_STATUS)) == completed; }),
        "the run completes");
  Check(WaitUntil([&] { return !IsWindowEnabled(GetDlgItem(dialog, IDOK)); }),
        "Execute waits for Rescan Device");
  Shoot(dialog, "main-completed");

  // No output port chosen: Execute shows the error box.
  Press(dialog, IDC_RESCAN);
  Check(WaitUntil([&] { return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE; }),
        "Rescan Device enables Execute");
  SendMessageW(GetDlgItem(dialog, IDC_MIDI_OUT), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  Press(dialog, IDOK);
  HWND box = nullptr;
  Check(WaitUntil([&] { return (box = OwnedDialog(dialog)) != nullptr; }), "an error box opens");
  if (box != nullptr) {
    Check(Text(box) == "Error" && Text(GetDlgItem(box, kMessageBoxText)) ==
                                      resources::LoadString(resources::kIdsCantOpenMidiOut),
          "it says \"Can't open MIDI Out device.\" under \"Error\"");
    Shoot(box, "error-box");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    Check(WaitUntil([&] { return OwnedDialog(dialog) == nullptr; }), "OK closes it");
  }

  // Any id from 0x10 to 0x1F is the About item.
  PostMessageW(dialog, WM_SYSCOMMAND, IDM_ABOUTBOX | 0x7, 0);
  HWND about = nullptr;
  Check(WaitUntil([&] { return (about = OwnedDialog(dialog)) != nullptr; }),
        "the system menu's About item opens the About box");
  if (about != nullptr) {
    Check(Text(about) == "About Vessa Series Updater" &&
              Text(GetDlgItem(about, IDC_ABOUT_NAME)) == platform::kUpdaterName,
          "it shows the updater's fixed name");
    Shoot(about, "about-box");
    PostMessageW(about, WM_COMMAND, IDOK, 0);
    Check(WaitUntil([&] { return OwnedDialog(dialog) == nullptr; }), "OK closes it");
  }

  // A second run, closed by the close box while it writes.
  Press(dialog, IDC_RESCAN);
  WaitUntil([&] { return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE; });
  Press(dialog, IDOK);
  Check(WaitUntil([&] { return WritingLargestImage(dialog); }), "a second run is under way");
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  Check(WaitUntil([&] { return runEnded.load(); }), "closing mid-run ends the dialog");
  Check(OwnedDialog(dialog) == nullptr, "without an error box");
}

int RunTour() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  auto driver = midi::loopback::CreateLoopbackDriver();
  auto other = driver->AddDevice(kOtherPortName);
  unit::UnitOptions options;
  options.planImages = engine::PlannedImagePlacements();
  unit::LoopbackUnit unit(*driver, engine::PreferredPortNames(tourInstance).back(), options);
  std::atomic<bool> runEnded{false};
  std::thread tour(Tour, std::ref(runEnded));
  {
    Win32Dialog dialog(tourInstance, *driver);
    dialog.Run();
    // Run returns with the worker joined and the engine released.
    Check(dialog.Logic() == nullptr, "the dialog has released the engine");
  }
  runEnded = true;
  tour.join();
  Say(failed ? "tour FAILED" : "tour passed");
  return failed ? 1 : 0;
}

}  // namespace
}  // namespace vessa::app

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--shots") == 0) {
      vessa::app::shots = true;
    } else if (std::strcmp(argv[i], "--instance") == 0 && i + 1 < argc) {
      vessa::app::tourInstance = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: vessa-updater-tour.exe [--instance N] [--shots]\n");
      return 2;
    }
  }
  if (vessa::app::tourInstance < 1 || vessa::app::tourInstance > vessa::platform::kMaxInstances) {
    std::fprintf(stderr, "vessa-updater-tour.exe: --instance takes 1 to %d\n",
                 vessa::platform::kMaxInstances);
    return 2;
  }
  return vessa::app::RunTour();
}
