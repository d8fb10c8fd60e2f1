#pragma once
// A message output that keeps every message it is handed, and takes them or
// refuses them as the test says.

#include <cstdint>
#include <vector>

#include "protocol/message_io.h"

namespace vessa::testing {

class RecordingOutput : public protocol::MessageOutput {
 public:
  bool SendMessage(const std::uint8_t* data, std::uint32_t length) override {
    sent.emplace_back(data, data + length);
    return accept;
  }

  std::vector<std::vector<std::uint8_t>> sent;
  bool accept = true;
};

}  // namespace vessa::testing
