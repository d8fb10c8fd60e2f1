#pragma once
// The shape every SysEx message on the wire has: 0xF0, 7-bit data bytes, 0xF7.

#include <algorithm>
#include <cstdint>
#include <span>

#include "protocol/messages.h"

namespace vessa::fuzz {

inline bool IsDataByte(std::uint8_t byte) {
  return byte < 0x80;
}

inline bool IsWellFormedSysEx(std::span<const std::uint8_t> message) {
  return message.size() >= 2 && message.front() == protocol::kSysExStart &&
         message.back() == protocol::kSysExEnd &&
         std::all_of(message.begin() + 1, message.end() - 1, IsDataByte);
}

}  // namespace vessa::fuzz
