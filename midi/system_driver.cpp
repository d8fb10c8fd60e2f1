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

namespace {

struct SystemDrivers {
  SystemDrivers() {
    auto ownLoopback = loopback::CreateLoopbackDriver();
    loopback = ownLoopback.get();
    std::vector<std::unique_ptr<MidiDriver>> backends;
    backends.push_back(std::move(ownLoopback));
#if VESSA_WITH_ALSA
    backends.push_back(alsa::CreateAlsaDriver());
#endif
#if VESSA_WITH_JACK
    backends.push_back(jack::CreateJackDriver());
#endif
#if VESSA_WITH_WINMM
    backends.push_back(winmm::CreateWinmmDriver());
#endif
    all = CreateCompositeDriver(std::move(backends));
  }

  // Owned by `all`; only devices are added through it.
  loopback::LoopbackDriver* loopback = nullptr;
  std::unique_ptr<MidiDriver> all;
};

SystemDrivers& Drivers() {
  // Built on first use; the language makes this thread-safe.
  static SystemDrivers drivers;
  return drivers;
}

}  // namespace

MidiDriver& SystemMidiDriver() {
  return *Drivers().all;
}

const char* SystemBackendNames() {
  static const std::string names = [] {
    std::vector<std::string> backends{"the loopback driver"};
    if (VESSA_WITH_ALSA) backends.emplace_back("ALSA raw MIDI");
    if (VESSA_WITH_JACK) backends.emplace_back("JACK");
    if (VESSA_WITH_WINMM) backends.emplace_back("WinMM");
    std::string text = backends.front();
    for (std::size_t i = 1; i < backends.size(); ++i) {
      text += (i + 1 == backends.size() ? " and " : ", ") + backends[i];
    }
    return text;
  }();
  return names.c_str();
}

loopback::LoopbackDriver& SystemLoopback() {
  return *Drivers().loopback;
}

}  // namespace vessa::midi
