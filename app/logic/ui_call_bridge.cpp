#include "app/logic/ui_call_bridge.h"

#include <condition_variable>
#include <mutex>

namespace vessa::app {
namespace {

struct PendingCall {
  std::function<void()> call;
  bool finished = false;
};

}  // namespace

struct UiCallBridge::State {
  std::mutex mutex;
  std::condition_variable finished;
  bool closing = false;

  bool Closing() {
    std::lock_guard lock(mutex);
    return closing;
  }

  void Close() {
    {
      std::lock_guard lock(mutex);
      closing = true;
    }
    finished.notify_all();
  }

  // UI thread: runs one posted call unless closing, then releases its caller.
  // The check and the call are both on the UI thread, which is also where
  // closing begins, so no call starts once closing has begun.
  void RunPosted(PendingCall& pending) {
    if (!Closing()) pending.call();
    {
      std::lock_guard lock(mutex);
      pending.finished = true;
    }
    finished.notify_all();
  }
};

UiCallBridge::UiCallBridge(UiThread& uiThread)
    : uiThread_(uiThread), state_(std::make_shared<State>()) {}

// A call served after this would reach a window that is going away.
UiCallBridge::~UiCallBridge() {
  state_->Close();
}

void UiCallBridge::Run(std::function<void()> call) {
  if (uiThread_.OnUiThread()) {
    if (!Closing()) call();
    return;
  }
  // Shared with the UI thread's queue, as the caller may stop waiting (once
  // closing begins) before the UI thread has served or dropped it.
  auto pending = std::make_shared<PendingCall>();
  pending->call = std::move(call);
  if (state_->Closing()) return;
  uiThread_.PostToUiThread([state = state_, pending] { state->RunPosted(*pending); });
  std::unique_lock lock(state_->mutex);
  state_->finished.wait(lock, [&] { return pending->finished || state_->closing; });
}

void UiCallBridge::BeginClosing() {
  state_->Close();
}

bool UiCallBridge::Closing() const {
  return state_->Closing();
}

}  // namespace vessa::app
