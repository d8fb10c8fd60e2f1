#pragma once
// A UI thread for tests, without a toolkit: one thread serving posted calls
// in the order posted, as a window's event loop does, and serving them from
// inside a modal box too.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

namespace vessa::app::testing {

// Generous: only a broken build ever waits this long.
inline constexpr std::chrono::seconds kPatience{120};

class UiLoop {
 public:
  UiLoop();
  // Stops serving; calls still queued are dropped unrun.
  ~UiLoop();
  UiLoop(const UiLoop&) = delete;
  UiLoop& operator=(const UiLoop&) = delete;

  // Any thread.
  void Post(std::function<void()> call);
  bool IsCurrent() const { return std::this_thread::get_id() == id_; }
  // Calls posted and not yet taken up.
  std::size_t Queued() const;

  // UI thread: serves posted calls until `done` holds, as a modal box's own
  // loop does. `done` is read after each call; the loop stopping ends it too.
  void ServeUntil(const std::function<bool()>& done);

  // Another thread: runs `work` on the UI thread and returns its result.
  template <typename Work>
  auto Call(Work work) -> decltype(work()) {
    using Result = decltype(work());
    std::promise<Result> promise;
    std::future<Result> result = promise.get_future();
    Post([&] {
      if constexpr (std::is_void_v<Result>) {
        work();
        promise.set_value();
      } else {
        promise.set_value(work());
      }
    });
    if (result.wait_for(kPatience) != std::future_status::ready) {
      std::fputs("the UI thread never served a call\n", stderr);
      std::abort();
    }
    return result.get();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  // Set before the thread starts serving and never again.
  std::thread::id id_;
  std::thread thread_;
};

// Another thread: asks the UI thread `holds` until it does or patience runs
// out; true when it held.
bool WaitOnUi(UiLoop& loop, const std::function<bool()>& holds,
              std::chrono::milliseconds patience = kPatience);

}  // namespace vessa::app::testing
