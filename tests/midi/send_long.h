#pragma once
// Sends a message through an output port as the engine does, with a header
// of the caller's own.

#include <cstdint>
#include <vector>

#include "midi/midi_header.h"
#include "midi/midi_out_port.h"

namespace vessa::midi::testing {

// The port's result: 1 once sent, 0 when not.
inline int SendLong(MidiOutPort& port, std::vector<std::uint8_t> bytes) {
  MidiHeader header;
  header.data = bytes.data();
  header.bufferLength = static_cast<std::uint32_t>(bytes.size());
  return port.SendLongMessage(&header);
}

}  // namespace vessa::midi::testing
