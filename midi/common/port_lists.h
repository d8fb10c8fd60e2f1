#pragma once
// A driver's port names in list order, as it reports them, from one listing.
// Only names: a port object opens by its own listing (its GetDeviceCount).

#include <string>
#include <vector>

#include "midi/driver.h"

namespace vessa::midi {

std::vector<std::string> InputNames(MidiDriver& driver);
std::vector<std::string> OutputNames(MidiDriver& driver);

}  // namespace vessa::midi
