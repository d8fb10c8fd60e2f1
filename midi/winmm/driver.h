#pragma once
// WinMM MIDI backend (Windows; where a USB MIDI unit lives there).

#include <memory>

#include "midi/driver.h"
#include "midi/winmm/api.h"

namespace vessa::midi::winmm {

// Never null. Lists nothing when the system has no MIDI device.
std::unique_ptr<MidiDriver> CreateWinmmDriver();
// The same over another WinMM (a test's stand-in driver), which must outlive it.
std::unique_ptr<MidiDriver> CreateWinmmDriver(WinmmApi& api);

}  // namespace vessa::midi::winmm
