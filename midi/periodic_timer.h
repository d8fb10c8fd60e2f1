#pragma once
// A periodic callback on a thread of its own, on steady-clock deadlines.
// Callbacks never overlap, and Stop waits for a callback that is already
// running, so the owner may release what the callback uses as soon as Stop
// returns.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "midi/result.h"

namespace vessa::midi {

class PeriodicTimer {
 public:
  PeriodicTimer() = default;
  ~PeriodicTimer();
  PeriodicTimer(const PeriodicTimer&) = delete;
  PeriodicTimer& operator=(const PeriodicTimer&) = delete;

  // Stops a running timer first, then calls `tick` every `period`. kFailed,
  // with no timer running, for a period under a millisecond, an empty
  // function, or when no thread could be made.
  Result Start(std::chrono::milliseconds period, std::function<void()> tick);
  // Also from inside the callback, where it only ends the timer.
  void Stop();

 private:
  // Shared by the owner and one timer thread, so a thread that was told to
  // stop from inside its own callback can still look at it afterwards.
  struct StopSignal {
    std::mutex mutex;
    std::condition_variable wake;
    bool requested = false;
  };
  static void Run(std::shared_ptr<StopSignal> stop, std::chrono::milliseconds period,
                  const std::function<void()>& tick);

  std::thread thread_;
  std::shared_ptr<StopSignal> stop_;  // null while no timer runs
};

}  // namespace vessa::midi
