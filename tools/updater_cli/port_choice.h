#pragma once
// Picking a port of a list by index or by exact name.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vessa::cli {

// The port's index in `names`, or nothing with `error` set: out of range, no
// port of that name, or a name that several ports carry (pick those by
// index). `names` must be the driver's last listing, taken by one count: the
// driver opens an index as the port that listing had there, so the port
// opened is the one chosen even if devices came or went since.
std::optional<std::int32_t> ChoosePort(const std::vector<std::string>& names,
                                       const std::string& wanted, std::string& error);

}  // namespace vessa::cli
