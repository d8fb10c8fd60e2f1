#pragma once
// SysEx messages for tests: plain messages that tell themselves apart, for
// the transport; and whole protocol messages of a unit with model byte 0x6E,
// as they cross the cable.

#include <cstdint>
#include <span>
#include <vector>

#include "protocol/messages.h"

namespace vessa::testing {

using Bytes = std::vector<std::uint8_t>;

// F0 7D, the seed in two 7-bit bytes, data bytes made from the seed and
// their place, F7: every byte between F0 and F7 is 7-bit, so any transport
// must carry it unchanged. Messages of one size but other seeds differ.
// Sizes below 5 keep F0 and F7 and as much of the rest as fits.
Bytes SysEx(std::size_t size, std::uint32_t seed = 0);
// The seed of a message SysEx made (seeds below 16384).
std::uint32_t SeedOf(std::span<const std::uint8_t> message);

// A message for a loopback device to send, only to learn whether the host
// has its input open: a short identity reply, which the host ignores.
inline constexpr std::uint8_t kHostInputProbe[] = {0xF0, 0x7E, 0x00, 0x06, 0x02, 0x00, 0xF7};

inline constexpr std::uint8_t kTestModel = 0x6E;

// The host's commands.
Bytes WriteCommand(std::uint32_t address, const Bytes& data);
Bytes EraseCommand(std::uint32_t address, std::uint32_t length);
Bytes ReadRequest(std::uint32_t address, std::uint32_t length);
Bytes FinishCommand();
Bytes IdentityRequest();

// The unit's answers.
Bytes Ack(std::uint8_t result);
Bytes ReadReply(const Bytes& data);
Bytes UnitIdentityReply(const protocol::Identity& identity);

}  // namespace vessa::testing
