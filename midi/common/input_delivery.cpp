/*
 * Gates handler calls on the started and closed flags under one mutex, and counts the calls in
 * flight so that Close can wait for that count to reach zero.
 */
#include "midi/common/input_delivery.h"

namespace vessa::midi {

void InputDelivery::Start() {
  std::lock_guard lock(mutex_);
  started_ = true;
}

void InputDelivery::Close() {
  std::unique_lock lock(mutex_);
  closed_ = true;
  idle_.wait(lock, [this] { return inHandler_ == 0; });
}

bool InputDelivery::DeliverMessage(std::span<const std::uint8_t> message) {
  if (!message.empty() && message.front() == kSysExStart) return Deliver(message);
  // The ports want SysEx only: a short message is taken and dropped.
  std::lock_guard lock(mutex_);
  return Accepting();
}

bool InputDelivery::Deliver(std::span<const std::uint8_t> sysEx) {
  {
    std::lock_guard lock(mutex_);
    if (!Accepting()) return false;
    // The count rises under the lock before the handler runs unlocked, so a concurrent Close sees
    // the call and waits for it.
    ++inHandler_;
  }
  if (!sysEx.empty()) handler_(sysEx);
  {
    std::lock_guard lock(mutex_);
    --inHandler_;
  }
  // Wakes Close, which checks inHandler_ again under the lock.
  idle_.notify_all();
  return true;
}

}  // namespace vessa::midi
