// The raw MIDI framer fed one byte stream in parts whose lengths the input
// chooses. What it hands on is checked piece by piece, against a plain
// reading of the whole stream, and against the same stream fed in one go.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/sysex_shape.h"
#include "midi/alsa/byte_stream.h"

namespace vessa::fuzz {
namespace {

using midi::alsa::kMaxSysExPiece;
using midi::alsa::SysExFramer;
using protocol::kSysExEnd;
using protocol::kSysExStart;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kFirstRealTime = 0xF8;
// A part length of 0 feeds the rest of the stream in one go.
constexpr std::uint8_t kRestAtOnce = 0;

// The whole messages a plain reading finds: real-time bytes do not count, a
// message runs from 0xF0 to the next status byte and is whole only when that
// byte is 0xF7.
std::vector<Bytes> WholeMessagesIn(const Bytes& stream) {
  std::vector<Bytes> messages;
  Bytes open;
  for (std::uint8_t byte : stream) {
    if (byte >= kFirstRealTime) continue;
    if (IsDataByte(byte)) {
      if (!open.empty()) open.push_back(byte);
      continue;
    }
    if (!open.empty() && byte == kSysExEnd) {
      open.push_back(byte);
      messages.push_back(open);
    }
    open.clear();
    if (byte == kSysExStart) open.push_back(byte);
  }
  return messages;
}

// Joins the pieces into the whole messages they carry, checking on the way
// that each piece has a shape the framer may hand on.
std::vector<Bytes> JoinPieces(const std::vector<Bytes>& pieces) {
  std::vector<Bytes> messages;
  Bytes open;  // the full pieces of a message not ended yet
  for (const Bytes& piece : pieces) {
    VESSA_FUZZ_REQUIRE(!piece.empty() && piece.size() <= kMaxSysExPiece);
    const bool starts = piece.front() == kSysExStart;
    const bool ends = piece.back() == kSysExEnd;
    // A message goes on in another piece only after a full one.
    VESSA_FUZZ_REQUIRE(ends || piece.size() == kMaxSysExPiece);
    VESSA_FUZZ_REQUIRE(starts || !open.empty());
    const auto inner = std::span(piece).subspan(starts ? 1 : 0, piece.size() - starts - ends);
    VESSA_FUZZ_REQUIRE(std::all_of(inner.begin(), inner.end(), IsDataByte));
    if (starts) open.clear();
    open.insert(open.end(), piece.begin(), piece.end());
    if (ends) {
      messages.push_back(open);
      open.clear();
    }
  }
  return messages;
}

midi::alsa::MessageSink CollectInto(std::vector<Bytes>& pieces) {
  return [&pieces](std::span<const std::uint8_t> m) { pieces.emplace_back(m.begin(), m.end()); };
}

std::vector<Bytes> FrameInOneGo(const Bytes& stream) {
  std::vector<Bytes> pieces;
  SysExFramer framer(CollectInto(pieces));
  framer.Feed(stream);
  return pieces;
}

}  // namespace
}  // namespace vessa::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vessa::fuzz;
  FuzzedDataProvider input(data, size);
  std::vector<Bytes> pieces;
  SysExFramer framer(CollectInto(pieces));
  Bytes stream;
  while (input.remaining_bytes() > 0) {
    // Part lengths come from the input's end and the stream from its front,
    // so most mutations change the one and not the other.
    const auto length = input.ConsumeIntegral<std::uint8_t>();
    const Bytes part = length == kRestAtOnce ? input.ConsumeRemainingBytes<std::uint8_t>()
                                             : input.ConsumeBytes<std::uint8_t>(length);
    framer.Feed(part);
    stream.insert(stream.end(), part.begin(), part.end());
  }
  VESSA_FUZZ_REQUIRE(JoinPieces(pieces) == WholeMessagesIn(stream));
  VESSA_FUZZ_REQUIRE(FrameInOneGo(stream) == pieces);
  return 0;
}
