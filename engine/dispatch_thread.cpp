#include "engine/dispatch_thread.h"

#include <system_error>

namespace vessa::engine {

DispatchThread::~DispatchThread() {
  Stop();
}

bool DispatchThread::Start(std::function<void()> task) {
  if (!task || thread_.joinable()) return false;
  {
    std::lock_guard lock(mutex_);
    stopping_ = false;
  }
  task_ = std::move(task);
  try {
    thread_ = std::thread(&DispatchThread::Run, this);
  } catch (const std::system_error&) {
    task_ = nullptr;
    return false;
  }
  return true;
}

void DispatchThread::Wake() {
  {
    std::lock_guard lock(mutex_);
    // A wake already pending brings the run this one asks for.
    if (woken_) return;
    woken_ = true;
  }
  wake_.notify_one();
}

void DispatchThread::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  task_ = nullptr;
}

void DispatchThread::Run() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return woken_ || stopping_; });
      if (stopping_) return;
      // Cleared before the run: a wake from here on asks for the next one.
      woken_ = false;
    }
    task_();
  }
}

}  // namespace vessa::engine
