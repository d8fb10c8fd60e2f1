#pragma once
// SysEx messages out of raw MIDI bytes, for the backends whose devices hand
// over bytes rather than whole messages (a raw MIDI stream, WinMM's input
// buffers).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "midi/driver.h"

namespace vessa::midi {

// A longer message is handed on in pieces of the port's receive buffer size,
// and the framer never holds more.
inline constexpr std::size_t kMaxSysExPiece = kReceiveBufferSize;

using MessageSink = std::function<void(std::span<const std::uint8_t>)>;

// Turns a byte stream into SysEx messages (0xF0 .. 0xF7). Real-time bytes are
// skipped wherever they fall; everything outside a SysEx message is dropped;
// any other status byte inside one discards the unfinished message.
class SysExFramer {
 public:
  explicit SysExFramer(MessageSink sink);

  void Feed(std::span<const std::uint8_t> bytes);
  // Forgets an unfinished message.
  void Reset();

 private:
  void Accept(std::uint8_t byte);
  void HandOn();

  MessageSink sink_;
  std::vector<std::uint8_t> pending_;
  bool inSysEx_ = false;
};

}  // namespace vessa::midi
