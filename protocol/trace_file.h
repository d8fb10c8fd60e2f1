#pragma once
// A record of SysEx traffic, one message a line: a mark ('>' sent, '<'
// received, '!' refused by the port after its '>' line), then the bytes as
// two-digit upper-case hex separated by blanks. The host and the virtual
// unit write the same format, so their traces read side by side.

#include <cstdint>
#include <fstream>
#include <mutex>
#include <span>
#include <string>

namespace vessa::protocol {

inline constexpr char kTraceSent = '>';
inline constexpr char kTraceReceived = '<';
inline constexpr char kTraceRefused = '!';

class TraceFile {
 public:
  explicit TraceFile(const std::string& path);
  bool IsOpen() const { return out_.is_open(); }
  // Safe from any thread; lines never interleave.
  void Write(char mark, std::span<const std::uint8_t> message);

 private:
  std::mutex mutex_;
  std::ofstream out_;
};

}  // namespace vessa::protocol
