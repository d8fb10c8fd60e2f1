/*
 * Builds, once per process, a single composite driver from the backends this build enables, and a
 * phrase naming those same backends in the same order.
 */
#include "midi/system_driver.h"

#include <memory>
#include <string>
#include <vector>

#include "midi/composite_driver.h"
// The build decides which backends there are (VESSA_WITH_ALSA, VESSA_WITH_JACK,
// VESSA_WITH_WINMM).
#if VESSA_WITH_ALSA
#include "midi/alsa/driver.h"
#endif
#if VESSA_WITH_JACK
#include "midi/jack/driver.h"
#endif
#if VESSA_WITH_WINMM
#include "midi/winmm/driver.h"
#endif

namespace vessa::midi {

MidiDriver& SystemMidiDriver() {
  // Built on first use; the language makes this thread-safe.
  static const std::unique_ptr<MidiDriver> all = [] {
    std::vector<std::unique_ptr<MidiDriver>> backends;
#if VESSA_WITH_ALSA
    backends.push_back(alsa::CreateAlsaDriver());
#endif
#if VESSA_WITH_JACK
    backends.push_back(jack::CreateJackDriver());
#endif
#if VESSA_WITH_WINMM
    backends.push_back(winmm::CreateWinmmDriver());
#endif
    // The composite takes every backend; with none enabled it gets an empty list.
    return CreateCompositeDriver(std::move(backends));
  }();
  return *all;
}

const char* SystemBackendNames() {
  static const std::string names = [] {
    std::vector<std::string> backends;
    // The flags are used as values here, not only in #if, so each must be defined, as 0 or 1.
    if (VESSA_WITH_ALSA) backends.emplace_back("ALSA raw MIDI");
    if (VESSA_WITH_JACK) backends.emplace_back("JACK");
    if (VESSA_WITH_WINMM) backends.emplace_back("WinMM");
    std::string text;
    for (std::size_t i = 0; i < backends.size(); ++i) {
      // Commas between names and "and" before the last: three give "ALSA raw MIDI, JACK and
      // WinMM", one gives just its name.
      if (i > 0) text += i + 1 == backends.size() ? " and " : ", ";
      text += backends[i];
    }
    return text;
  }();
  // The string is static, so the pointer stays valid until the process ends.
  return names.c_str();
}

}  // namespace vessa::midi
