#pragma once
// Several backends listed as one, one after the other in a fixed order.

#include <memory>
#include <vector>

#include "midi/driver.h"

namespace vessa::midi {

// Each listing lists every backend afresh. A key names the backend that
// listed the port and that backend's own key, so it opens that very port or
// nothing, whatever has been added or removed in front of it since.
std::unique_ptr<MidiDriver> CreateCompositeDriver(
    std::vector<std::unique_ptr<MidiDriver>> backends);

}  // namespace vessa::midi
