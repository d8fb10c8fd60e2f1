#pragma once
// Carries the update worker's calls on the window to the UI thread. Each call
// runs there in the order made, and the caller waits until it has run, so a
// text set by the worker is on screen before the worker goes on, and an error
// box holds the worker until it is dismissed. Once the window is closing, no
// further call runs and every waiting or later caller returns at once, so a
// worker never waits for a UI thread that is itself waiting for the worker.

#include <functional>
#include <memory>

#include "app/logic/ui_thread.h"

namespace vessa::app {

class UiCallBridge {
 public:
  // Construct on the UI thread. Calls still queued when the bridge goes
  // never run.
  explicit UiCallBridge(UiThread& uiThread);
  UiCallBridge(const UiCallBridge&) = delete;
  UiCallBridge& operator=(const UiCallBridge&) = delete;
  ~UiCallBridge();

  // Any thread. On the UI thread the call runs directly.
  void Run(std::function<void()> call);

  // UI thread. Pending and later calls return without running.
  void BeginClosing();
  bool Closing() const;

 private:
  // Shared with the calls in the UI thread's queue, which may be served
  // after the bridge has gone.
  struct State;

  UiThread& uiThread_;
  std::shared_ptr<State> state_;
};

}  // namespace vessa::app
