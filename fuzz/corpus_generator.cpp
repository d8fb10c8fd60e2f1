// Makes the starting inputs of every fuzz target with the message
// builders and from option strings the usage texts describe:
//   vessa_fuzz_corpus fuzz/corpus
// Each seed is laid out the way its target cuts its input.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "protocol/messages.h"

namespace {

using namespace vessa::protocol;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Every builder below is given this model byte, and the identity reply's first byte is the same
// value, so all seeds speak for one unit.
constexpr std::uint8_t kModel = 0x6E;
constexpr Identity kIdentity = {0x6E, 0x00, 0x02, 0x00};
constexpr std::uint32_t kLongReply = kMaxTwoByteLength;  // more than one receive piece
// Seeds that address kFlashEnd or run past it probe the virtual unit's bounds: 8 * 1024 * 1024 =
// 8388608 bytes.
constexpr std::uint32_t kFlashEnd = 8 * 1024 * 1024;
constexpr std::uint8_t kClock = 0xF8;  // real-time bytes
constexpr std::uint8_t kActiveSensing = 0xFE;
constexpr std::array<std::uint8_t, 3> kNoteOn = {0x90, 0x40, 0x7F};  // a short message

// Byte i is seed + 37 * i, wrapped to eight bits. For example, seed 0x31 gives 0x31, 0x56, 0x7B,
// 0xA0, so every chunk differs from its neighbours and from other seeds.
Bytes Pattern(std::uint32_t length, std::uint8_t seed) {
  Bytes data(length);
  for (std::uint32_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(seed + 37 * i);
  return data;
}

// Sizes a buffer with `room`, lets `build` write into it, then trims it to the length `build`
// returns. `room` must cover the longest message the builder can write.
template <typename Build>
Bytes Make(std::size_t room, Build build) {
  Bytes m(room);
  m.resize(build(m.data()));
  return m;
}

Bytes Write(std::uint32_t address, const Bytes& data) {
  const auto length = static_cast<std::uint32_t>(data.size());
  return Make(WriteCommandSize(length), [&](std::uint8_t* out) {
    return BuildWriteCommand(out, kModel, data.data(), address, length);
  });
}
Bytes Erase(std::uint32_t address, std::uint32_t length) {
  return Make(kEraseSize,
              [&](std::uint8_t* out) { return BuildEraseCommand(out, kModel, address, length); });
}
Bytes ReadRequest(std::uint32_t address, std::uint32_t length) {
  return Make(kReadRequestSize,
              [&](std::uint8_t* out) { return BuildReadRequest(out, kModel, address, length); });
}
Bytes ReadReply(const Bytes& data) {
  const auto length = static_cast<std::uint32_t>(data.size());
  return Make(ReadReplySize(length),
              [&](std::uint8_t* out) { return BuildReadReply(out, kModel, data.data(), length); });
}
Bytes Ack(std::uint8_t result) {
  return Make(kAckSize, [&](std::uint8_t* out) { return BuildAck(out, kModel, result); });
}
Bytes Enter() {
  return Make(kEnterUpdateSize, [](std::uint8_t* out) { return BuildEnterUpdate(out, kModel); });
}
Bytes Finish() {
  return Make(kFinishSize, [](std::uint8_t* out) { return BuildFinish(out, kModel); });
}
// The identity request is copied from a fixed constant, not built, so it carries no model byte.
Bytes IdentityRequest() {
  return {kIdentityRequest.begin(), kIdentityRequest.end()};
}
Bytes IdentityReply() {
  return Make(kIdentityReplySize,
              [](std::uint8_t* out) { return BuildUnitIdentityReply(out, kIdentity); });
}

// Concatenates the parts in order, with nothing between them.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// Creates the folder on every call, which does nothing if it exists. trunc replaces an older seed
// of the same name.
void Save(const fs::path& folder, const std::string& name, const Bytes& bytes) {
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The framer's target reads part lengths backwards from the input's end; a
// length of 0 feeds the rest in one go.
Bytes InOneGo(Bytes stream) {
  // The target reads this last byte first as a part length. 0 means "the rest at once", so the
  // whole stream is fed as one part.
  stream.push_back(0);
  return stream;
}
// Lengths are collected front to back, then appended reversed, so the target, reading from the
// end, meets the first part's length first. For example, 7 bytes in parts of 3 give lengths 3, 3,
// 1, appended as 1, 3, 3.
Bytes InParts(Bytes stream, std::uint8_t partLength) {
  Bytes lengths;
  for (std::size_t left = stream.size(); left > 0;) {
    const auto part = static_cast<std::uint8_t>(std::min<std::size_t>(partLength, left));
    lengths.push_back(part);
    left -= part;
  }
  stream.insert(stream.end(), lengths.rbegin(), lengths.rend());
  return stream;
}

void ByteStreamSeeds(const fs::path& folder) {
  const Bytes small = Pattern(4, 0x31);
  Save(folder, "identity_request", InOneGo(IdentityRequest()));
  Save(folder, "identity_reply", InOneGo(IdentityReply()));
  Save(folder, "ack", InOneGo(Ack(kResultDone)));
  Save(folder, "read_reply", InOneGo(ReadReply(small)));
  Save(folder, "write", InOneGo(Write(0x100, Pattern(64, 0x80))));
  Save(folder, "conversation_in_small_parts",
       InParts(Join({IdentityReply(), Ack(kResultDone), ReadReply(small), Ack(11)}), 3));
  Save(folder, "real_time_and_short_messages_between",
       InParts(Join({{kClock},
                     Bytes(kNoteOn.begin(), kNoteOn.end()),
                     Ack(kResultDone),
                     {kActiveSensing},
                     ReadReply(small),
                     {kClock, kClock}}),
               5));
  // A clock byte inside the reply's body is skipped by the fuzzer's plain reading, so the framer's
  // output must match the reply as if the clock were absent.
  Bytes withClock = ReadReply(Pattern(20, 0x10));
  withClock.insert(withClock.begin() + 9, kClock);
  Save(folder, "real_time_inside", InParts(withClock, 7));
  Bytes cut = Ack(kResultDone);
  cut[4] = kNoteOn[0];  // a status byte ends the message before its end byte
  // The whole Ack after the cut one checks that framing recovers after a message is broken off.
  Save(folder, "cut_by_status_then_whole", InOneGo(Join({cut, Ack(kResultDone)})));
  Bytes restarted = Ack(kResultDone);
  // Keeping only the first three bytes leaves the message without an end byte. The read reply
  // after it must still come out whole.
  restarted.resize(3);
  Save(folder, "restarted_by_start", InParts(Join({restarted, ReadReply(small)}), 2));
  // Parts of 200 bytes feed a reply longer than one receive piece across many Feed calls.
  Save(folder, "long_read_reply", InParts(ReadReply(Pattern(kLongReply, 0x55)), 200));
}

// The virtual unit's target: the first byte picks the unit (plain, corrupting
// reads, refusing erases and writes), the rest is cut after each 0xF7.
void VirtualUnitSeeds(const fs::path& folder) {
  // These values, 0, 1 and 2, are the first input byte by which the target picks the unit.
  enum : std::uint8_t { kPlain, kCorruptReads, kRefusesChanges };
  const Bytes data = Pattern(64, 0x80);
  // The host's commands of one run, in the order UpdateWorker sends them.
  const Bytes session = Join({IdentityRequest(), Enter(), Erase(0x1000, 0x1000),
                              Write(0x1000, data), ReadRequest(0x1000, 64), Finish()});
  Save(folder, "plain_session", Join({{kPlain}, session}));
  Save(folder, "corrupt_reads_session", Join({{kCorruptReads}, session}));
  Save(folder, "refusing_session", Join({{kRefusesChanges}, session}));

  Bytes badChecksum = Write(0x2000, data);
  // Flips the lowest bit of the third byte from the end, so the write no longer matches what
  // BuildWriteCommand produced.
  badChecksum[badChecksum.size() - 3] ^= 0x01;
  // Besides the altered write, these touch the flash edge: an erase starting at kFlashEnd, a read
  // two bytes past it, and a write one byte past it.
  Save(folder, "refused_commands",
       Join({{kPlain},
             badChecksum,
             Write(0x3000, {0x00}),
             Write(0x3000, {0xFF}),
             Erase(kFlashEnd, 1),
             ReadRequest(kFlashEnd - 2, 4),
             Write(kFlashEnd - 1, {0, 0})}));
  Bytes shortErase = Erase(0, 16);
  // Keeps the first eight bytes and the last byte. The message is cut short but still ends where
  // the target cuts.
  shortErase.erase(shortErase.begin() + 8, shortErase.end() - 1);
  Bytes shortWrite = Write(0x10, data);
  shortWrite.erase(shortWrite.begin() + 20, shortWrite.end() - 1);
  Save(folder, "short_and_foreign_messages",
       Join({{kPlain}, shortErase, shortWrite, Ack(kResultDone), ReadReply(data), {0x90, 0x40}}));
  // The write covers the last 7 bytes exactly up to kFlashEnd, and the read covers the last 64.
  Save(folder, "whole_flash",
       Join({{kPlain},
             Erase(0, kFlashEnd),
             Write(kFlashEnd - 7, Pattern(7, 1)),
             ReadRequest(kFlashEnd - 64, 64)}));
  // The longest read length kMaxTwoByteLength allows, answered by the unit that corrupts reads.
  Save(folder, "largest_read", Join({{kCorruptReads}, ReadRequest(0, kMaxTwoByteLength)}));
}

Bytes Arguments(std::initializer_list<std::string> args) {
  Bytes joined;
  for (const std::string& arg : args) {
    // NUL goes only between arguments. CutArguments turns a trailing NUL into an extra empty
    // argument, so none is added after the last.
    if (!joined.empty()) joined.push_back(0);
    joined.insert(joined.end(), arg.begin(), arg.end());
  }
  return joined;
}

void UnitOptionSeeds(const fs::path& folder) {
  Save(folder, "identity", Arguments({"--identity", "6E000200"}));
  // Four hex digits where the identity seed above has eight.
  Save(folder, "bad_identity", Arguments({"--identity", "6E00"}));
  Save(folder, "preload", Arguments({"--preload"}));
  Save(folder, "drop", Arguments({"--fault", "write:3:drop"}));
  Save(folder, "error_range", Arguments({"--fault", "erase:1-6:error=3"}));
  Save(folder, "corrupt", Arguments({"--fault", "read:1:corrupt"}));
  Save(folder, "delay", Arguments({"--fault", "finish:2:delay=50"}));
  Save(folder, "every_kind",
       Arguments({"--fault", "identity:1:drop", "--fault", "enter:1:error=11", "--fault",
                  "read:2-3:corrupt", "--fault", "erase:4294967295:delay=1"}));
  Save(folder, "files", Arguments({"--trace", "unit.txt", "--dump-flash", "flash.bin"}));
  // --fault comes last with no value after it.
  Save(folder, "missing_value", Arguments({"--preload", "--fault"}));
}

void CliOptionSeeds(const fs::path& folder) {
  Save(folder, "help", Arguments({"--help"}));
  Save(folder, "list", Arguments({"-h", "--list"}));
  Save(folder, "ports", Arguments({"--in", "1", "--out", "ORVANE Vessa Series", "--trace", "t"}));
  Save(folder, "simulate", Arguments({"--simulate", "--preload", "--fault", "write:5:error=0"}));
  Save(folder, "simulate_all",
       Arguments({"--simulate", "--identity", "6E000100", "--unit-trace", "u", "--dump-flash", "f",
                  "--fault", "read:1-2:corrupt"}));
  // A unit option without --simulate. The CLI fuzzer requires any accepted line to leave the unit
  // options at their defaults unless --simulate is given.
  Save(folder, "unit_option_alone", Arguments({"--preload"}));
  Save(folder, "unknown", Arguments({"--frobnicate"}));
  Save(folder, "missing_value", Arguments({"--simulate", "--in"}));
}

}  // namespace

// The dispatcher's target reads how many answers are owed and where the
// read-back offset stands from its input's first two bytes.
Bytes Owing(std::uint8_t owed, std::uint8_t offset, Bytes messages) {
  // The owed count comes first and the offset second, both ahead of the messages.
  messages.insert(messages.begin(), {owed, offset});
  return messages;
}

void ReplyDispatcherSeeds(const fs::path& folder) {
  // Four bytes, the length of the boot tag that CheckBootArea compares.
  const Bytes tag = {0x31, 0x2E, 0x30, 0x30};
  Bytes noData = ReadReply(tag);
  // The kind byte is set one below kReadReplyWithData, so this reply carries data bytes while
  // claiming none.
  noData[kReadReplyKindOffset] = kReadReplyWithData - 1;
  Save(folder, "ack_owed", Owing(1, 0, Ack(kResultDone)));
  Save(folder, "ack_nothing_owed", Owing(0, 0, Ack(kResultDone)));
  Save(folder, "identity_reply", Owing(1, 0, IdentityReply()));
  Save(folder, "read_reply_for_the_tag", Owing(1, 0, ReadReply(tag)));
  // Sixteen data bytes written from offset 7 run toward the read-back buffer's end.
  Save(folder, "read_reply_at_the_buffers_end", Owing(1, 7, ReadReply(Pattern(16, 3))));
  Save(folder, "read_reply_without_data", Owing(1, 0, noData));
  Save(folder, "garbled_result", Owing(1, 0, Ack(0xFF)));
  // Two answers are owed, but only the host's own requests arrive.
  Save(folder, "units_own_requests", Owing(2, 0, Join({IdentityRequest(), Enter(), Finish()})));
  // Five answers arrive against four owed, so the last one comes with nothing left to match.
  Save(folder, "run_in_one_pass",
       Owing(4, 0, Join({IdentityReply(), Ack(kResultDone), ReadReply(tag), Ack(3), Ack(0)})));
}

int main(int argc, char** argv) {
  // Exactly one argument is accepted, the corpus root. Anything else prints the usage and exits
  // with 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  // Each target's seeds go into their own subfolder of the root.
  ByteStreamSeeds(root / "byte_stream");
  VirtualUnitSeeds(root / "virtual_unit");
  UnitOptionSeeds(root / "unit_options");
  CliOptionSeeds(root / "cli_options");
  ReplyDispatcherSeeds(root / "reply_dispatcher");
  return 0;
}
