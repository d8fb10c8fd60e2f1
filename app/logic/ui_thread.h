#pragma once
// The thread a window lives on, as the dialog's logic needs it: a place to
// post calls to, and a way to tell whether the caller is already there. Each
// toolkit provides it from its own event queue.

#include <functional>

namespace vessa::app {

class UiThread {
 public:
  virtual ~UiThread() = default;

  // Any thread: queues `call` to run on the UI thread, after every call
  // posted before it. A call still queued when the poster goes is dropped.
  virtual void PostToUiThread(std::function<void()> call) = 0;
  // True on the UI thread itself.
  virtual bool OnUiThread() const = 0;
};

}  // namespace vessa::app
