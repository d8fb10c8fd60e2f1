#include "midi/system_driver.h"

#include <memory>
#include <vector>

#include "midi/alsa/driver.h"
#include "midi/composite_driver.h"
#include "midi/jack/driver.h"

namespace vessa::midi {

namespace {

struct SystemDrivers {
  SystemDrivers() {
    auto ownLoopback = loopback::CreateLoopbackDriver();
    loopback = ownLoopback.get();
    std::vector<std::unique_ptr<MidiDriver>> backends;
    backends.push_back(std::move(ownLoopback));
    backends.push_back(alsa::CreateAlsaDriver());
    backends.push_back(jack::CreateJackDriver());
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
