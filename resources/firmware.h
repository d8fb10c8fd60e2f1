#pragma once
// The five firmware images the program carries, read in place: each view
// stays valid and unchanged for the life of the process and is never copied.

#include <cstdint>
#include <optional>
#include <span>

namespace vessa::resources {

// The bytes of an image, or nothing for an id the program does not carry.
std::optional<std::span<const std::uint8_t>> FirmwareImage(int id);

// Bytes of an image that have been read and are not needed again soon:
// the memory pages wholly inside them are given back to the system, so an
// image is resident only while it is being sent. Reading them again brings
// them back unchanged.
void PageOut(std::span<const std::uint8_t> imageBytes);

}  // namespace vessa::resources
