#pragma once
// The record that describes one long message at the output port's interface.
// It belongs to the caller; the port reads the bytes and sets the flags.

#include <atomic>
#include <cstdint>

namespace vessa::midi {

// Set in MidiHeader::flags once the message has been sent and finished.
inline constexpr std::uint32_t kHeaderDone = 1;

struct MidiHeader {
  std::uint8_t* data = nullptr;
  std::uint32_t bufferLength = 0;
  std::atomic<std::uint32_t> flags{0};
};

}  // namespace vessa::midi
