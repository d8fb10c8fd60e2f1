#include "midi/system_driver.h"

#include <memory>
#include <vector>

#include "midi/composite_driver.h"
// The build decides which backends there are (VESSA_WITH_ALSA, VESSA_WITH_JACK).
#if VESSA_WITH_ALSA
#include "midi/alsa/driver.h"
#endif
#if VESSA_WITH_JACK
#include "midi/jack/driver.h"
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

loopback::LoopbackDriver& SystemLoopback() {
  return *Drivers().loopback;
}

}  // namespace vessa::midi
