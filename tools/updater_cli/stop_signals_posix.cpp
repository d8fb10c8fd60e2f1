#include <pthread.h>

#include <csignal>

#include "tools/updater_cli/stop_signals.h"

namespace vessa::cli {
namespace {

sigset_t StopSignalSet() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

StopSignals::StopSignals() {
  const sigset_t signals = StopSignalSet();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  taker_ = std::thread(&StopSignals::TakeSignals, this);
}

StopSignals::~StopSignals() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  // Wakes the taker's sigwait; with ending_ set it takes this one for its cue.
  // The taker holds SIGTERM blocked and takes it in sigwait: it ends nothing.
  pthread_kill(taker_.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
  taker_.join();
}

void StopSignals::TakeSignals() {
  const sigset_t signals = StopSignalSet();
  for (;;) {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) continue;
    if (!OnStopSignal()) return;
  }
}

}  // namespace vessa::cli
