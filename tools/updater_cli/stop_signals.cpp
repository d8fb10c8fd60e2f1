/*
 * Turns each stop signal into one of three outcomes under one mutex: the program ends at once, a
 * stop request is set for the main thread to see, or the taking thread is told to quit because the
 * object is ending. The main thread brackets a run with RunStarting and RunOver and may block in
 * WaitForStopOrEnd between them.
 */
#include "tools/updater_cli/stop_signals.h"

#include <unistd.h>

#include <cstring>

#include "tools/updater_cli/cli_options.h"
#include "tools/updater_cli/exit_status.h"

namespace vessa::cli {

void StopSignals::RunStarting() {
  std::lock_guard lock(mutex_);
  inRun_ = true;
}

bool StopSignals::WaitForStopOrEnd(const std::function<bool()>& runEnded,
                                   std::chrono::milliseconds poll) {
  std::unique_lock lock(mutex_);
  while (!stopRequested_) {
    // `runEnded` is called with the mutex held, so it must not call back into this object; a stop
    // already asked wins over an ended run.
    if (runEnded()) return false;
    stopAsked_.wait_for(lock, poll);
  }
  return true;
}

bool StopSignals::RunOver() {
  std::lock_guard lock(mutex_);
  inRun_ = false;
  return stopRequested_;
}

bool StopSignals::OnStopSignal() {
  std::unique_lock lock(mutex_);
  if (ending_) return false;
  if (!inRun_) {
    EndAtOnce(": interrupted.\n");
  }
  if (stopRequested_) {
    EndAtOnce(
        ": interrupted again and ended at once; the unit was left mid-update "
        "and must be updated again.\n");
  }
  stopRequested_ = true;
  stopAsked_.notify_all();
  return true;
}

void StopSignals::EndAtOnce(const char* words) {
  // On a terminal the words follow an unfinished progress line.
  if (isatty(STDERR_FILENO) != 0) {
    [[maybe_unused]] const auto written = write(STDERR_FILENO, "\n", 1);
  }
  for (const char* part : {kProgramName, words}) {
    [[maybe_unused]] const auto written = write(STDERR_FILENO, part, std::strlen(part));
  }
  // _exit runs no destructors and flushes no stdio buffers, so only the raw writes above reach the
  // terminal.
  _exit(kExitInterrupted);
}

}  // namespace vessa::cli
