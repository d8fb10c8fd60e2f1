#pragma once
// Bytes that belong at an address of the unit's flash: how the host's plan
// and a virtual unit speak of an image in place without sharing the plan.

#include <cstdint>
#include <span>

namespace vessa::protocol {

struct FlashPlacement {
  std::int32_t imageId;  // names the image in reports
  std::uint32_t flashAddress;
  std::span<const std::uint8_t> bytes;
};

}  // namespace vessa::protocol
