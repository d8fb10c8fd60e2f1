/*
 * Gives a device's subdevices their own names only when there are at least two, none is empty and
 * no two are equal; otherwise every subdevice is named after the device, one entry per subdevice.
 */
#include "midi/alsa/port_names.h"

#include <set>

namespace vessa::midi::alsa {
namespace {

bool TellApart(const std::vector<std::string>& names) {
  if (names.size() < 2) return false;
  std::set<std::string> distinct;
  for (const std::string& name : names) {
    if (name.empty() || !distinct.insert(name).second) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> SubdevicePortNames(const std::string& deviceName,
                                            const std::vector<std::string>& subdeviceNames) {
  if (TellApart(subdeviceNames)) return subdeviceNames;
  return std::vector<std::string>(subdeviceNames.size(), deviceName);
}

}  // namespace vessa::midi::alsa
