#pragma once
// A record of SysEx traffic, one message a line: '>' sent, '<' received or
// '!' refused by the port after its '>' line, then the bytes as two-digit
// upper-case hex separated by blanks.

#include <cstdint>
#include <fstream>
#include <mutex>
#include <span>
#include <string>

#include "engine/port_adapters.h"

namespace vessa::engine {

// The line mark of a traced message.
char TraceMark(TraceDirection direction);

class TraceFile {
 public:
  explicit TraceFile(const std::string& path);
  bool IsOpen() const { return out_.is_open(); }
  // Safe from any thread; lines never interleave.
  void Write(char direction, std::span<const std::uint8_t> message);

 private:
  std::mutex mutex_;
  std::ofstream out_;
};

}  // namespace vessa::engine
