#pragma once
// What a MIDI port's list shows, in order, as a dialog fills its list.

#include <cstdint>
#include <string>
#include <vector>

namespace vessa::testing {

// Counts the devices afresh, as the port does at each count.
template <typename Port>
std::vector<std::string> ListedNames(const Port& port) {
  std::vector<std::string> names;
  const std::uint32_t count = port.GetDeviceCount();
  for (std::uint32_t i = 0; i < count; ++i) names.push_back(port.GetDeviceName(i));
  return names;
}

}  // namespace vessa::testing
