#pragma once
// Several backends listed as one, one after the other in a fixed order.

#include <memory>
#include <vector>

#include "midi/driver.h"

namespace vessa::midi {

// Counting counts every backend. Names and opens go to the backend and the
// place within it that the last count gave the index, never to a count made
// at that moment, so a port added or removed since cannot shift another port
// into the index. Each backend then opens the very port it listed there.
std::unique_ptr<MidiDriver> CreateCompositeDriver(
    std::vector<std::unique_ptr<MidiDriver>> backends);

}  // namespace vessa::midi
