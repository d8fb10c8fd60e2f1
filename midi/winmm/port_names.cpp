/*
 * Reads each WinMM MIDI device's product name by index through the WinmmApi, cuts it at its
 * terminator, and turns a listing's readable names into UTF-8 port names with repeats numbered.
 * Each lookup of one device checks the index against the current count first, so a device that has
 * gone yields nothing.
 */
#include "midi/winmm/port_names.h"

#include "midi/common/repeated_names.h"
#include "platform/windows_text.h"

namespace vessa::midi::winmm {
namespace {

// szPname holds up to 31 characters and a terminator; a driver that leaves
// out the terminator still yields all 32.
template <typename Caps>
std::wstring ProductName(const Caps& caps) {
  std::size_t length = 0;
  while (length < std::size(caps.szPname) && caps.szPname[length] != L'\0') ++length;
  return std::wstring(caps.szPname, length);
}

}  // namespace

std::optional<std::wstring> InputProductName(WinmmApi& api, UINT device) {
  // Checked first because device indices shift as devices come and go, so an index from an earlier
  // listing may now be past the end.
  if (device >= api.InGetNumDevs()) return std::nullopt;
  MIDIINCAPSW caps{};
  if (api.InGetDevCaps(device, &caps) != MMSYSERR_NOERROR) return std::nullopt;
  return ProductName(caps);
}

std::optional<std::wstring> OutputProductName(WinmmApi& api, UINT device) {
  if (device >= api.OutGetNumDevs()) return std::nullopt;
  MIDIOUTCAPSW caps{};
  if (api.OutGetDevCaps(device, &caps) != MMSYSERR_NOERROR) return std::nullopt;
  return ProductName(caps);
}

std::vector<std::optional<std::wstring>> InputProductNames(WinmmApi& api) {
  std::vector<std::optional<std::wstring>> names;
  const UINT count = api.InGetNumDevs();
  // One slot per index, empty ones included, so a slot's position is always its device index.
  for (UINT device = 0; device < count; ++device) names.push_back(InputProductName(api, device));
  return names;
}

std::vector<std::optional<std::wstring>> OutputProductNames(WinmmApi& api) {
  std::vector<std::optional<std::wstring>> names;
  const UINT count = api.OutGetNumDevs();
  for (UINT device = 0; device < count; ++device) names.push_back(OutputProductName(api, device));
  return names;
}

std::vector<std::string> ListedNames(const std::vector<std::optional<std::wstring>>& products) {
  std::vector<std::string> names;
  for (const auto& product : products) {
    // Empty slots are skipped, so the names follow the readable devices only, in device order.
    if (product) names.push_back(platform::Utf8FromWide(*product));
  }
  NumberRepeatedNames(names);
  return names;
}

}  // namespace vessa::midi::winmm
