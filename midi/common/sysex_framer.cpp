/*
 * Frames SysEx one byte at a time. pending_ collects bytes from 0xF0 up to 0xF7, which sends the
 * message to the sink. Real-time bytes are ignored and any other status byte discards the
 * unfinished message.
 */
#include "midi/common/sysex_framer.h"

namespace vessa::midi {
namespace {

constexpr std::uint8_t kSysExEnd = 0xF7;
constexpr std::uint8_t kFirstRealTime = 0xF8;
constexpr std::uint8_t kFirstStatus = 0x80;

bool IsRealTime(std::uint8_t byte) {
  return byte >= kFirstRealTime;
}
bool IsStatus(std::uint8_t byte) {
  return byte >= kFirstStatus;
}

}  // namespace

SysExFramer::SysExFramer(MessageSink sink) : sink_(std::move(sink)) {
  pending_.reserve(kMaxSysExPiece);
}

void SysExFramer::Feed(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) Accept(byte);
}

void SysExFramer::Reset() {
  pending_.clear();
  inSysEx_ = false;
}

void SysExFramer::Accept(std::uint8_t byte) {
  if (IsRealTime(byte)) return;
  if (byte == kSysExStart) {
    // A start inside a message abandons the old one: it can never be whole.
    Reset();
    inSysEx_ = true;
    pending_.push_back(byte);
    return;
  }
  if (!inSysEx_) return;
  // 0xF7 is itself a status byte, so it is excluded here to let it finish the message.
  if (IsStatus(byte) && byte != kSysExEnd) {
    Reset();
    return;
  }
  pending_.push_back(byte);
  if (byte == kSysExEnd) {
    HandOn();
    inSysEx_ = false;
  } else if (pending_.size() == kMaxSysExPiece) {
    HandOn();
  }
}

void SysExFramer::HandOn() {
  sink_(pending_);
  pending_.clear();
}

}  // namespace vessa::midi
