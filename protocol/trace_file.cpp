/*
 * Formats each message as one text line outside the lock, then appends and flushes it under the
 * mutex, so lines from different threads never mix and each reaches the file at once.
 */
#include "protocol/trace_file.h"

namespace vessa::protocol {
namespace {

std::string TraceLine(char mark, std::span<const std::uint8_t> message) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line(1, mark);
  // Each byte takes three characters, a blank and two digits: 0xF0 gives " F0".
  line.reserve(1 + 3 * message.size());
  for (const std::uint8_t byte : message) {
    line += ' ';
    line += kHex[byte >> 4];
    line += kHex[byte & 0x0F];
  }
  return line;
}

}  // namespace

TraceFile::TraceFile(const std::string& path) : out_(path, std::ios::trunc) {}

void TraceFile::Write(char mark, std::span<const std::uint8_t> message) {
  const std::string line = TraceLine(mark, message);
  std::lock_guard lock(mutex_);
  out_ << line << '\n';
  out_.flush();
}

}  // namespace vessa::protocol
