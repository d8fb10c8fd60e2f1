#pragma once
// The records vessa-run-log-writer appends, so the test that runs many of
// them knows every line to expect.

#include <string>

#include "engine/run_record.h"

namespace vessa::engine::testing {

// Longer than a page and than a pipe's atomic write, so a line torn by
// concurrent writers would show.
inline constexpr std::size_t kWriterPortNameLength = 6000;

inline RunRecord WriterRecord(int writer, int index) {
  RunRecord record;
  record.start =
      std::chrono::system_clock::time_point(std::chrono::seconds(1'790'000'000 + writer));
  record.instanceNumber = writer % 20 + 1;
  record.inPort = "writer " + std::to_string(writer) + ' ';
  record.inPort.resize(kWriterPortNameLength, static_cast<char>('a' + writer % 26));
  // "USB オーディオ デバイス (n)"
  record.outPort =
      "USB \xE3\x82\xAA\xE3\x83\xBC\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xAA "
      "\xE3\x83\x87\xE3\x83\x90\xE3\x82\xA4\xE3\x82\xB9 (" +
      std::to_string(record.instanceNumber) + ")";
  record.identity = protocol::Identity{0x6E, 0x00, 0x02, 0x00};
  record.result = "record " + std::to_string(index);
  record.duration = std::chrono::milliseconds(index);
  record.resends = writer;
  record.timeouts = index;
  return record;
}

}  // namespace vessa::engine::testing
