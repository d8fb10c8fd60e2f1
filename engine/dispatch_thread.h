#pragma once
// The thread the reply dispatcher runs on. It sleeps until it is woken (the
// input port wakes it when a message has been queued), then runs its task
// once; an idle session costs no wake-up at all.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vessa::engine {

class DispatchThread {
 public:
  DispatchThread() = default;
  ~DispatchThread();
  DispatchThread(const DispatchThread&) = delete;
  DispatchThread& operator=(const DispatchThread&) = delete;

  // Runs `task` on a thread of its own after each wake. False, with nothing
  // started, for an empty task, when it already runs, or when no thread
  // could be made.
  bool Start(std::function<void()> task);
  // Any thread. Wakes that come while the task runs give exactly one more
  // run, so a message queued after the task's last look is never left
  // waiting. A wake before Start is kept for the first run.
  void Wake();
  // Ends the thread once a run in progress has returned, and joins it; later
  // wakes do nothing. Never from inside the task.
  void Stop();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  bool stopping_ = false;
  std::function<void()> task_;  // set before the thread starts, read only by it
  std::thread thread_;          // touched only by the owner
};

}  // namespace vessa::engine
