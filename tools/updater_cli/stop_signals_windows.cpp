#include <windows.h>

#include <atomic>

#include "tools/updater_cli/stop_signals.h"

namespace vessa::cli {
namespace {

// The console handler has no context of its own; there is one StopSignals.
std::atomic<StopSignals*> taker{nullptr};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      break;
    default:
      return FALSE;
  }
  StopSignals* signals = taker.load();
  // Once ending, the system's default (ending the process) applies.
  return signals != nullptr && signals->OnStopSignal() ? TRUE : FALSE;
}

}  // namespace

StopSignals::StopSignals() {
  taker.store(this);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

StopSignals::~StopSignals() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  taker.store(nullptr);
}

}  // namespace vessa::cli
