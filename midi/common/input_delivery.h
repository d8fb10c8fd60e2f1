#pragma once
// The hand-off that every input backend shares: the backend's thread passes
// SysEx to the port's handler while the connection is started, and Close
// waits for a call in progress, so that no call runs after it returns.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>

#include "midi/driver.h"

namespace vessa::midi {

class InputDelivery {
 public:
  explicit InputDelivery(InputHandler handler) : handler_(std::move(handler)) {}

  void Start();
  // Waits until no handler call is running; none begins afterwards. Never
  // from inside the handler.
  void Close();

  // Called on the backend's thread with one whole received message: SysEx
  // goes to the handler, anything else is dropped here. True when the
  // connection is started, so the message was taken.
  bool DeliverMessage(std::span<const std::uint8_t> message);
  // The same for SysEx known as such, or a piece of one.
  bool Deliver(std::span<const std::uint8_t> sysEx);

 private:
  bool Accepting() const { return started_ && !closed_; }

  const InputHandler handler_;
  std::mutex mutex_;
  std::condition_variable idle_;
  bool started_ = false;
  bool closed_ = false;
  int inHandler_ = 0;
};

}  // namespace vessa::midi
