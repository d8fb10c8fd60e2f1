#pragma once
// Shared helpers for the JACK tests: tagged SysEx messages and a receiver
// for an input connection's handler.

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

// F0 7D <sequence, two 7-bit bytes> <pattern derived from the sequence> F7.
// The smallest message that still carries a sequence is 5 bytes.
inline Bytes TaggedMessage(std::uint32_t sequence, std::size_t size) {
  Bytes message(size);
  message[0] = 0xF0;
  message[1] = 0x7D;
  message[2] = static_cast<std::uint8_t>((sequence >> 7) & 0x7F);
  message[3] = static_cast<std::uint8_t>(sequence & 0x7F);
  for (std::size_t i = 4; i + 1 < size; ++i) {
    message[i] = static_cast<std::uint8_t>((sequence * 31 + i * 7) & 0x7F);
  }
  message[size - 1] = 0xF7;
  return message;
}

inline std::uint32_t SequenceOf(const Bytes& message) {
  if (message.size() < 4) return 0;
  return (std::uint32_t{message[2]} << 7) | message[3];
}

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
