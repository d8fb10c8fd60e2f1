/*
 * Runs one thread that takes posted calls from a locked queue in order and runs each outside the
 * lock. The constructor waits for the thread's id, so IsCurrent holds from the first Post.
 * ServeUntil is the thread's whole life and, nested, a modal box's loop. Stopping ends every level
 * and drops what is queued.
 */
#include "ui_loop.h"

namespace vessa::app::testing {

UiLoop::UiLoop() {
  std::promise<std::thread::id> started;
  std::future<std::thread::id> startedId = started.get_future();
  // started lives on the constructor's stack; the get below waits for set_value, and the thread
  // never touches it again.
  thread_ = std::thread([this, &started] {
    started.set_value(std::this_thread::get_id());
    ServeUntil([] { return false; });
  });
  // Every caller reads the id; it is known before any call can be posted.
  id_ = startedId.get();
}

UiLoop::~UiLoop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void UiLoop::Post(std::function<void()> call) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(call));
  }
  wake_.notify_all();
}

std::size_t UiLoop::Queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void UiLoop::ServeUntil(const std::function<bool()>& done) {
  while (!done()) {
    std::function<void()> call;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      call = std::move(queue_.front());
      queue_.pop_front();
    }
    // Run unlocked, so the call may Post or serve a nested loop itself.
    call();
  }
}

bool WaitOnUi(UiLoop& loop, const std::function<bool()>& holds,
              std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // Each check is a full round trip through Call on the UI thread.
  while (!loop.Call(holds)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace vessa::app::testing
