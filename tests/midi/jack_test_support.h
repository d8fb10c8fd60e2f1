#pragma once
// A receiver for a JACK input connection's handler, for the JACK tests.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "midi/driver.h"

namespace vessa::midi::jack::testing {

using Bytes = std::vector<std::uint8_t>;

// Collects what an input connection hands over, one entry per handler call.
class Receiver {
 public:
  InputHandler Handler() {
    return [this](std::span<const std::uint8_t> message) { OnMessage(message); };
  }

  std::optional<Bytes> Next(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, limit, [this] { return !messages_.empty(); })) return std::nullopt;
    Bytes message = std::move(messages_.front());
    messages_.pop_front();
    return message;
  }

 private:
  void OnMessage(std::span<const std::uint8_t> message) {
    {
      std::lock_guard lock(mutex_);
      messages_.emplace_back(message.begin(), message.end());
    }
    arrived_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Bytes> messages_;
};

}  // namespace vessa::midi::jack::testing
