#pragma once
// One port object's own view of a driver's list in one direction. Counting
// lists afresh; names and opens refer to the entries of the last count, so an
// index means the port the operator saw there, and another port object's
// count (a second list, the other direction) never changes it.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "midi/driver.h"

namespace vessa::midi {

class PortListing {
 public:
  using List = std::vector<PortEntry> (MidiDriver::*)();

  PortListing(MidiDriver& driver, List list) : driver_(driver), list_(list) {}

  std::uint32_t Count();
  // Both list first when nothing has been counted yet. Past the list: an
  // empty name, no key.
  std::string Name(std::uint32_t index);
  std::optional<PortKey> Key(std::uint32_t index);

 private:
  std::optional<PortEntry> At(std::uint32_t index);

  MidiDriver& driver_;
  const List list_;
  std::mutex mutex_;  // a count may come from another thread than an open
  std::optional<std::vector<PortEntry>> entries_;
};

}  // namespace vessa::midi
