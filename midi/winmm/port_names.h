#pragma once
// How WinMM devices are named in our port lists: the product name the
// driver reports, in UTF-8, with repeated names numbered as every backend
// numbers them.

#include <optional>
#include <string>
#include <vector>

#include "midi/winmm/api.h"

namespace vessa::midi::winmm {

// The product names of the devices, in device order; nothing for a device
// whose capabilities cannot be read.
std::vector<std::optional<std::wstring>> InputProductNames(WinmmApi& api);
std::vector<std::optional<std::wstring>> OutputProductNames(WinmmApi& api);

// The product name of one device now; nothing when there is none at that
// index any more.
std::optional<std::wstring> InputProductName(WinmmApi& api, UINT device);
std::optional<std::wstring> OutputProductName(WinmmApi& api, UINT device);

// The names the lists show for those devices, one for each readable one.
std::vector<std::string> ListedNames(const std::vector<std::optional<std::wstring>>& products);

}  // namespace vessa::midi::winmm
