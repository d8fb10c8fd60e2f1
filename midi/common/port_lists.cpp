/*
 * Reduces one listing of a driver's inputs or outputs to the entries' names in list order; the
 * keys are dropped, so these names cannot open a port.
 */
#include "midi/common/port_lists.h"

namespace vessa::midi {
namespace {

std::vector<std::string> NamesOf(const std::vector<PortEntry>& entries) {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const PortEntry& entry : entries) names.push_back(entry.name);
  return names;
}

}  // namespace

std::vector<std::string> InputNames(MidiDriver& driver) {
  return NamesOf(driver.ListInputs());
}

std::vector<std::string> OutputNames(MidiDriver& driver) {
  return NamesOf(driver.ListOutputs());
}

}  // namespace vessa::midi
