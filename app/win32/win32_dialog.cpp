#include "app/win32/win32_dialog.h"

#include <commctrl.h>

#include "app/logic/window_placement.h"
#include "app/win32/resource_ids.h"
#include "platform/instance_lock.h"
#include "platform/windows_text.h"
// windows.h makes LoadString a macro of its own; ours is meant.
#undef LoadString
#include "resources/string_table.h"

namespace vessa::app {
namespace {

// A posted call is waiting in the queue.
constexpr UINT kRunCall = WM_APP + 1;
// The system menu's own commands; ours compare with the low bits masked.
constexpr WPARAM kSysCommandMask = 0xFFF0;

int ControlId(DialogControl control) {
  switch (control) {
    case DialogControl::kExecute:
      return IDOK;
    case DialogControl::kMidiInList:
      return IDC_MIDI_IN;
    case DialogControl::kMidiOutList:
      return IDC_MIDI_OUT;
    case DialogControl::kRescanDevice:
      return IDC_RESCAN;
    case DialogControl::kStatusText:
      return IDC_STATUS;
    case DialogControl::kStepText:
      return IDC_STEP;
  }
  return 0;
}

std::wstring Wide(const std::string& text) {
  return platform::WideFromUtf8(text);
}

INT_PTR CALLBACK AboutProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // The fixed name, never numbered.
      SetDlgItemTextW(window, IDC_ABOUT_NAME, Wide(platform::kUpdaterName).c_str());
      return TRUE;  // the focus goes to the first tab stop, OK
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(window, LOWORD(wParam));
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

// Finds the message box the UI thread has just opened over `owner`.
struct BoxSearch {
  HWND owner;
  HWND box;
};

BOOL CALLBACK FindBox(HWND window, LPARAM search) {
  auto* wanted = reinterpret_cast<BoxSearch*>(search);
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  if (GetWindow(window, GW_OWNER) == wanted->owner && std::wstring(className) == L"#32770") {
    wanted->box = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

void ShowAboutBox(HWND owner) {
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUTBOX), owner, AboutProc, 0);
}

Win32Dialog::Win32Dialog(int instanceNumber, midi::MidiDriver& driver)
    : instanceNumber_(instanceNumber), driver_(driver), uiThread_(GetCurrentThreadId()) {}

Win32Dialog::~Win32Dialog() = default;

void Win32Dialog::Run() {
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_MAIN), nullptr, DialogProc,
                  reinterpret_cast<LPARAM>(this));
  // The window is gone; the logic had torn down in WM_DESTROY already, so
  // only the engine's session is released here.
  logic_.reset();
  window_ = nullptr;
}

INT_PTR CALLBACK Win32Dialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    reinterpret_cast<Win32Dialog*>(lParam)->window_ = window;
  }
  auto* dialog = reinterpret_cast<Win32Dialog*>(GetWindowLongPtrW(window, DWLP_USER));
  return dialog == nullptr ? FALSE : dialog->OnMessage(message, wParam, lParam);
}

INT_PTR Win32Dialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam));
      return TRUE;
    case WM_SYSCOMMAND:
      if ((wParam & kSysCommandMask) == IDM_ABOUTBOX) {
        ShowAboutBox(window_);
        return TRUE;
      }
      return FALSE;  // the system's own commands (move, close, ...)
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(icon_);
    case kRunCall:
      RunNextCall();
      return TRUE;
    case WM_DESTROY:
      // Sent before any control goes: the worker is joined here at the latest.
      if (logic_) logic_->OnDestroy();
      return TRUE;
    default:
      break;
  }
  static_cast<void>(lParam);
  return FALSE;
}

void Win32Dialog::OnInitDialog() {
  if (HMENU menu = GetSystemMenu(window_, FALSE)) {
    const std::wstring about = Wide(std::string(resources::LoadString(resources::kIdsAboutItem)));
    if (!about.empty()) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, about.c_str());
    }
  }
  icon_ = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  PlaceOnScreen();
  logic_ = std::make_unique<MainDialogLogic>(*this, instanceNumber_, driver_);
  if (!runLog_.empty()) logic_->KeepRunLog(runLog_);
  logic_->OnInitDialog();
}

// The copy's own place in the work area of the monitor it opens on, so that
// copies side by side tile the screen instead of opening on top of each
// other. The window already has its frame here, so its outer size is known.
void Win32Dialog::PlaceOnScreen() {
  RECT frame{};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetWindowRect(window_, &frame) ||
      !GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
    return;
  }
  const RECT& work = monitor.rcWork;
  const WindowPlace place = PlaceWindow(
      instanceNumber_, {work.left, work.top, work.right - work.left, work.bottom - work.top},
      {frame.right - frame.left, frame.bottom - frame.top});
  SetWindowPos(window_, nullptr, place.x, place.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Dialog::OnCommand(int id) {
  if (!logic_) return;
  switch (id) {
    case IDOK:
      // The button and Enter alike; while Execute is disabled only Enter
      // gets here, and the logic decides what it means then.
      logic_->OnEnterKey();
      return;
    case IDCANCEL:
      // Exit, Escape and the close box.
      logic_->Exit();
      return;
    case IDC_RESCAN:
      logic_->RescanDevices();
      return;
    default:
      return;
  }
}

void Win32Dialog::PostToUiThread(std::function<void()> call) {
  {
    std::lock_guard lock(callsMutex_);
    calls_.push_back(std::move(call));
  }
  // One message per call; a window that has gone takes none, and its calls
  // are dropped with it.
  PostMessageW(window_, kRunCall, 0, 0);
}

void Win32Dialog::RunNextCall() {
  std::function<void()> call;
  {
    std::lock_guard lock(callsMutex_);
    if (calls_.empty()) return;
    call = std::move(calls_.front());
    calls_.pop_front();
  }
  call();
}

bool Win32Dialog::OnUiThread() const {
  return GetCurrentThreadId() == uiThread_;
}

HWND Win32Dialog::Control(DialogControl control) const {
  return GetDlgItem(window_, ControlId(control));
}

void Win32Dialog::SetTitle(const std::string& text) {
  SetWindowTextW(window_, Wide(text).c_str());
}

void Win32Dialog::SetText(DialogControl control, const std::string& text) {
  SetWindowTextW(Control(control), Wide(text).c_str());
}

void Win32Dialog::SetEnabled(DialogControl control, bool enabled) {
  EnableWindow(Control(control), enabled ? TRUE : FALSE);
}

void Win32Dialog::FillList(DialogControl list, const std::vector<std::string>& items) {
  HWND box = Control(list);
  SendMessageW(box, CB_RESETCONTENT, 0, 0);
  for (const std::string& item : items) {
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
  }
}

void Win32Dialog::SelectIndex(DialogControl list, std::int32_t index) {
  SendMessageW(Control(list), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::int32_t Win32Dialog::SelectedIndex(DialogControl list) {
  return static_cast<std::int32_t>(SendMessageW(Control(list), CB_GETCURSEL, 0, 0));
}

void Win32Dialog::SetProgressRange(std::int32_t lower, std::int32_t upper) {
  SendMessageW(GetDlgItem(window_, IDC_PROGRESS), PBM_SETRANGE32, static_cast<WPARAM>(lower),
               static_cast<LPARAM>(upper));
}

void Win32Dialog::SetProgressPos(std::int32_t position) {
  SendMessageW(GetDlgItem(window_, IDC_PROGRESS), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void Win32Dialog::ShowErrorBox(const std::string& caption, const std::string& text) {
  MessageBoxW(window_, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_ICONHAND);
}

void Win32Dialog::CloseErrorBox() {
  BoxSearch search{window_, nullptr};
  EnumThreadWindows(uiThread_, FindBox, reinterpret_cast<LPARAM>(&search));
  // Ends the box's own loop as OK does, once this handler has returned.
  if (search.box != nullptr) PostMessageW(search.box, WM_COMMAND, IDOK, 0);
}

void Win32Dialog::EndDialog() {
  ::EndDialog(window_, IDCANCEL);
}

}  // namespace vessa::app
