#include "tests/support/sysex.h"

namespace vessa::testing {

namespace {

// The non-commercial manufacturer id: no unit takes it for its own.
constexpr std::uint8_t kNonCommercial = 0x7D;

}  // namespace

Bytes SysEx(std::size_t size, std::uint32_t seed) {
  Bytes message(size);
  for (std::size_t i = 0; i < size; ++i) {
    message[i] = static_cast<std::uint8_t>((std::size_t{seed} * 31 + i * 7) & 0x7F);
  }
  const std::uint8_t head[] = {protocol::kSysExStart, kNonCommercial,
                               static_cast<std::uint8_t>((seed >> 7) & 0x7F),
                               static_cast<std::uint8_t>(seed & 0x7F)};
  for (std::size_t i = 0; i < std::size(head) && i + 1 < size; ++i) message[i] = head[i];
  if (size > 0) {
    message.front() = protocol::kSysExStart;
    message.back() = protocol::kSysExEnd;
  }
  return message;
}

std::uint32_t SeedOf(std::span<const std::uint8_t> message) {
  if (message.size() < 5) return 0;
  return (std::uint32_t{message[2]} << 7) | message[3];
}

Bytes WriteCommand(std::uint32_t address, const Bytes& data) {
  const auto length = static_cast<std::uint32_t>(data.size());
  Bytes m(protocol::WriteCommandSize(length));
  protocol::BuildWriteCommand(m.data(), kTestModel, data.data(), address, length);
  return m;
}

Bytes EraseCommand(std::uint32_t address, std::uint32_t length) {
  Bytes m(protocol::kEraseSize);
  protocol::BuildEraseCommand(m.data(), kTestModel, address, length);
  return m;
}

Bytes ReadRequest(std::uint32_t address, std::uint32_t length) {
  Bytes m(protocol::kReadRequestSize);
  protocol::BuildReadRequest(m.data(), kTestModel, address, length);
  return m;
}

Bytes FinishCommand() {
  Bytes m(protocol::kFinishSize);
  protocol::BuildFinish(m.data(), kTestModel);
  return m;
}

Bytes IdentityRequest() {
  return {protocol::kIdentityRequest.begin(), protocol::kIdentityRequest.end()};
}

// The answers are written out byte by byte, as the wire carries them, so a
// fault in the protocol's own builders cannot hide in what a test expects.
Bytes Ack(std::uint8_t result) {
  return {0xF0, 0x52, 0x00, kTestModel, 0x00, result, 0xF7};
}

Bytes ReadReply(const Bytes& data) {
  const auto length = static_cast<std::uint32_t>(data.size());
  Bytes m(protocol::ReadReplySize(length));
  protocol::BuildReadReply(m.data(), kTestModel, data.data(), length);
  return m;
}

Bytes UnitIdentityReply(const protocol::Identity& identity) {
  // The software version, "1000", follows the identity.
  return {0xF0,        0x7E,        0x00, 0x06, 0x02, 0x52, identity[0], identity[1],
          identity[2], identity[3], 0x31, 0x30, 0x30, 0x30, 0xF7};
}

}  // namespace vessa::testing
