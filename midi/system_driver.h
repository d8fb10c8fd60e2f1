#pragma once
// The MIDI backends of this build that reach devices, listed together in a
// fixed order: ALSA raw MIDI, then JACK, then WinMM, each only when the build
// has it. A backend that is not available (no ALSA kernel, no JACK server)
// contributes nothing and says nothing.

#include "midi/driver.h"

namespace vessa::midi {

// The process-wide driver the programs hand their ports.
MidiDriver& SystemMidiDriver();
// The backends it lists, in its order, in words ("ALSA raw MIDI and JACK"),
// for a message that found no port; empty when the build has none.
const char* SystemBackendNames();

}  // namespace vessa::midi
