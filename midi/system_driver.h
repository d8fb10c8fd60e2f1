#pragma once
// Every backend available on this machine, listed together in a fixed order:
// loopback devices first, then ALSA raw MIDI, then JACK, each only when the
// build has it. A backend that is not available (no ALSA kernel, no JACK
// server) contributes nothing and says nothing.

#include "midi/driver.h"
#include "midi/loopback/driver.h"

namespace vessa::midi {

// The process-wide driver the ports use by default.
MidiDriver& SystemMidiDriver();
// The backends it lists, in its order, in words ("the loopback driver,
// ALSA raw MIDI and JACK"), for a message that found no port.
const char* SystemBackendNames();
// The loopback backend inside it, for attaching a virtual unit. Its ports
// are listed and opened through SystemMidiDriver, whose keys open them.
loopback::LoopbackDriver& SystemLoopback();

}  // namespace vessa::midi
