#include "midi/periodic_timer.h"

#include <system_error>

namespace vessa::midi {

namespace {

using Clock = std::chrono::steady_clock;

// After a late tick the next deadline keeps the period's phase; deadlines
// that are already a whole period or more in the past are skipped, so a
// stall costs at most one immediate catch-up tick, never a burst.
Clock::time_point NextDeadline(Clock::time_point deadline, Clock::duration period) {
  deadline += period;
  const Clock::time_point now = Clock::now();
  if (now - deadline >= period) deadline += ((now - deadline) / period) * period;
  return deadline;
}

}  // namespace

PeriodicTimer::~PeriodicTimer() {
  Stop();
}

Result PeriodicTimer::Start(std::chrono::milliseconds period, std::function<void()> tick) {
  Stop();
  if (period <= std::chrono::milliseconds::zero() || !tick) return Result::kFailed;
  auto stop = std::make_shared<StopSignal>();
  // Held until the fields are set, so a first callback that stops its own
  // timer sees them.
  std::lock_guard lock(stop->mutex);
  try {
    thread_ = std::thread(&PeriodicTimer::Run, stop, period, std::move(tick));
  } catch (const std::system_error&) {
    return Result::kFailed;  // no thread, no timer: stays idle
  }
  stop_ = stop;
  return Result::kOk;
}

void PeriodicTimer::Stop() {
  if (!stop_) return;
  {
    std::lock_guard lock(stop_->mutex);
    stop_->requested = true;
  }
  stop_->wake.notify_all();
  // Waiting for the running callback lets the owner release what it uses;
  // a callback that stops its own timer cannot wait for itself.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
  stop_.reset();
}

void PeriodicTimer::Run(std::shared_ptr<StopSignal> stop, std::chrono::milliseconds period,
                        const std::function<void()>& tick) {
  Clock::time_point deadline = Clock::now() + period;
  for (;;) {
    {
      std::unique_lock lock(stop->mutex);
      if (stop->wake.wait_until(lock, deadline, [&stop] { return stop->requested; })) return;
    }
    tick();
    deadline = NextDeadline(deadline, period);
  }
}

}  // namespace vessa::midi
