/*
 * Emulates the unit's side of the update protocol over an 8 MiB byte vector that starts erased
 * and, with preload, holds the plan images. Receive classifies each message, then, under the
 * mutex, AnswerTo counts it, picks any fault rule and produces the reply bytes and a busy time,
 * changing the flash for erases and writes. Outside the lock Receive waits out that busy time and
 * sends the reply once or twice. Count, Flash, FirstImageNotInPlace and DumpFlash read the same
 * state from other threads under the same mutex.
 */
#include "unit/virtual_unit.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "protocol/crc32.h"
#include "protocol/encodings.h"
#include "protocol/messages.h"
#include "unit/flash_timing.h"

namespace vessa::unit {

using namespace protocol;

namespace {

// An erase or read must reach the end of its seven-bit length field; anything shorter is answered
// as not recognised.
constexpr std::size_t kEraseMinSize = kEraseLengthOffset + kSevenBitIntSize;
constexpr std::size_t kReadMinSize = kReadLengthOffset + kSevenBitIntSize;

// The subtraction keeps address + length from overflowing: at address 0x7FFFF0 only 0x10 bytes
// remain, so a length of 0x20 fails; address kFlashSize with length 0 passes.
bool FitsFlash(std::uint32_t address, std::uint32_t length) {
  return address <= kFlashSize && length <= kFlashSize - address;
}

// An image that would leave the flash is never in place.
bool FitsFlash(const FlashPlacement& image) {
  return image.flashAddress <= kFlashSize && image.bytes.size() <= kFlashSize - image.flashAddress;
}

}  // namespace

// The flash is filled with erased bytes before Preload runs, so bytes that no image covers read as
// erased.
VirtualUnit::VirtualUnit(UnitOptions options, UnitSend send)
    : options_(std::move(options)), send_(std::move(send)), flash_(kFlashSize, kErasedByte) {
  if (!options_.traceFile.empty()) trace_ = std::make_unique<TraceFile>(options_.traceFile);
  if (options_.preload) Preload();
}

void VirtualUnit::Preload() {
  for (const FlashPlacement& image : options_.planImages) {
    // An image that does not fit is skipped, and images are copied in list order, so where two
    // overlap the later one wins.
    if (!FitsFlash(image)) continue;
    std::copy(image.bytes.begin(), image.bytes.end(), flash_.begin() + image.flashAddress);
  }
}

void VirtualUnit::Receive(std::span<const std::uint8_t> message) {
  // A unit with one processor starts on a command once it is done with the
  // one before, which is when the transport hands this one over.
  const auto taken = std::chrono::steady_clock::now();
  // The trace is written before classifying, so messages that get no answer still appear in it.
  if (trace_) trace_->Write(kTraceReceived, message);
  const auto kind = Classify(message);
  // An unrecognised message is neither counted nor answered.
  if (!kind) return;
  Answer answer;
  {
    // The lock covers only the counting and the flash change; the wait and the send happen outside
    // it, so observers are not blocked during the busy time.
    std::lock_guard lock(mutex_);
    answer = AnswerTo(*kind, message);
  }
  if (answer.bytes.empty()) return;
  // Until a deadline on the steady clock: never answers early. A sleep may
  // end a little before its deadline (it does on Windows), so the clock has
  // the last word.
  const auto busyUntil = taken + answer.busy;
  while (std::chrono::steady_clock::now() < busyUntil) std::this_thread::sleep_until(busyUntil);
  Send(answer.bytes);
  // A duplicate goes out right after the first copy, with no second wait.
  if (answer.twice) Send(answer.bytes);
}

void VirtualUnit::Send(std::span<const std::uint8_t> message) {
  if (trace_) trace_->Write(kTraceSent, message);
  send_(message);
}

std::optional<CommandKind> VirtualUnit::Classify(std::span<const std::uint8_t> m) const {
  // The second byte selects the family: the universal family only for an identity request, the
  // device family for the update commands.
  if (m.size() < kCommandOffset + 1 || m[0] != kSysExStart) return std::nullopt;
  if (m[1] == kUniversalFamily) {
    if (m[3] == kGeneralInformation && m[4] == kIdentityRequestSubId) return CommandKind::kIdentity;
    return std::nullopt;
  }
  if (m[1] != kDeviceFamily) return std::nullopt;
  switch (m[kCommandOffset]) {
    case kEnterUpdate:
      return CommandKind::kEnter;
    case kWrite:
      return CommandKind::kWrite;
    case kFinish:
      return CommandKind::kFinish;
    case kErase:
      return CommandKind::kErase;
    case kRead:
      // A read command counts only with the request marker at byte 5; otherwise it gets no answer.
      if (m.size() > 5 && m[5] == kReadRequestMarker) return CommandKind::kRead;
      return std::nullopt;
    default:  // the host's acknowledgements and anything unknown
      return std::nullopt;
  }
}

// Rules are tried in list order and the first whose kind and range match wins, so a later
// overlapping rule never applies to those occurrences.
const FaultRule* VirtualUnit::FaultFor(CommandKind kind, std::uint32_t occurrence) const {
  for (const FaultRule& rule : options_.faults) {
    if (rule.kind == kind && occurrence >= rule.first && occurrence <= rule.last) return &rule;
  }
  return nullptr;
}

VirtualUnit::Answer VirtualUnit::AnswerTo(CommandKind kind, std::span<const std::uint8_t> m) {
  // The count rises before the fault lookup, so dropped and malformed commands count too; the
  // first write is occurrence 1, and a rule write:2-3 hits the second and third.
  const std::uint32_t occurrence = ++counts_[kind];
  const FaultRule* fault = FaultFor(kind, occurrence);
  Answer answer;
  // A dropped command never reached the unit, so it costs no time either.
  if (fault && fault->action == FaultAction::kDrop) return answer;
  const auto service = options_.serviceTime.find(kind);
  // Busy time adds up: service time, then any fault delay, then flash time from Erase or Write.
  if (service != options_.serviceTime.end()) answer.busy += service->second;
  // Any answer but a dropped one can come late.
  if (fault) answer.busy += std::chrono::milliseconds(fault->delayMs);
  answer.twice = fault && fault->action == FaultAction::kDuplicate;
  // An error answer leaves the unit as it was.
  if (fault && fault->action == FaultAction::kError) {
    answer.bytes = Ack(fault->code);
    return answer;
  }
  // A no-data fault answers with an empty read reply whatever the command kind.
  if (fault && fault->action == FaultAction::kNoData) {
    answer.bytes = ReadReplyWithoutData();
    return answer;
  }
  // A corrupt fault changes only reads; other kinds get their usual answer.
  const bool corrupt = fault && fault->action == FaultAction::kCorrupt;
  switch (kind) {
    case CommandKind::kIdentity:
      answer.bytes = IdentityReply();
      break;
    case CommandKind::kRead:
      answer.bytes = ReadReply(m, corrupt);
      break;
    case CommandKind::kErase:
      answer.bytes = Ack(Erase(m, answer.busy));
      break;
    case CommandKind::kWrite:
      answer.bytes = Ack(Write(m, answer.busy));
      break;
    case CommandKind::kEnter:
    case CommandKind::kFinish:
      // Enter and finish change nothing and are always acknowledged as done.
      answer.bytes = Ack(kUnitDone);
      break;
  }
  return answer;
}

std::vector<std::uint8_t> VirtualUnit::Ack(std::uint8_t result) const {
  std::vector<std::uint8_t> out(kAckSize);
  BuildAck(out.data(), options_.identity[0], result);
  return out;
}

// A read reply whose kind byte says it carries no data.
std::vector<std::uint8_t> VirtualUnit::ReadReplyWithoutData() const {
  constexpr std::uint8_t kNoBytes[1] = {};
  std::vector<std::uint8_t> out(ReadReplySize(0));
  out.resize(BuildReadReply(out.data(), options_.identity[0], kNoBytes, 0));
  // The kind byte is set to one below the with-data value; the rest is an ordinary empty read
  // reply.
  out[kReadReplyKindOffset] = kReadReplyWithData - 1;
  return out;
}

std::vector<std::uint8_t> VirtualUnit::IdentityReply() const {
  std::vector<std::uint8_t> out(kIdentityReplySize);
  BuildUnitIdentityReply(out.data(), options_.identity);
  return out;
}

std::vector<std::uint8_t> VirtualUnit::ReadReply(std::span<const std::uint8_t> m,
                                                 bool corrupt) const {
  if (m.size() < kReadMinSize) return Ack(kUnitNotRecognised);
  const std::uint32_t address = DecodeSevenBitInt(&m[kReadAddressOffset]);
  const std::uint32_t length = DecodeSevenBitInt(&m[kReadLengthOffset]);
  // Both the length cap and the range are checked: a 2-byte read at 0x7FFFFF leaves the flash and
  // gets the out-of-range ack.
  if (length > kMaxTwoByteLength || !FitsFlash(address, length)) return Ack(kUnitOutOfRange);
  std::vector<std::uint8_t> out(ReadReplySize(length));
  // An empty read at the flash's end starts one past its last byte: a pointer
  // may point there, an element access may not.
  const std::size_t size =
      BuildReadReply(out.data(), options_.identity[0], flash_.data() + address, length);
  out.resize(size);
  // Flips the low bit of the byte right after the packed data, so the data itself stays intact.
  if (corrupt) out[kReadReplyDataOffset + PackedLength(length)] ^= 0x01;
  return out;
}

std::uint8_t VirtualUnit::Erase(std::span<const std::uint8_t> m, std::chrono::microseconds& busy) {
  if (m.size() < kEraseMinSize) return kUnitNotRecognised;
  const std::uint32_t address = DecodeSevenBitInt(&m[kEraseAddressOffset]);
  const std::uint32_t length = DecodeSevenBitInt(&m[kEraseLengthOffset]);
  if (!FitsFlash(address, length)) return kUnitOutOfRange;
  // Any byte range may be erased; nothing is rounded to sectors.
  std::fill_n(flash_.begin() + address, length, kErasedByte);
  if (options_.flashTimes) busy += TypicalEraseTime(address, length);
  return kUnitDone;
}

std::uint8_t VirtualUnit::Write(std::span<const std::uint8_t> m, std::chrono::microseconds& busy) {
  // The header is checked first so the length can be decoded, and only then is the packed data
  // plus checksum checked to fit.
  if (m.size() < kWriteDataOffset) return kUnitNotRecognised;
  const std::uint32_t address = DecodeSevenBitInt(&m[kWriteAddressOffset]);
  const std::uint32_t length = DecodeTwoByteLength(&m[kWriteLengthOffset]);
  const std::uint32_t packed = PackedLength(length);
  if (m.size() < kWriteDataOffset + packed + kSevenBitIntSize) return kUnitNotRecognised;
  std::vector<std::uint8_t> data(length);
  UnpackData(data.data(), &m[kWriteDataOffset], packed);
  // The checksum is tested before the range, so a corrupted write out of range reports a bad
  // checksum.
  if (Crc32(data.data(), length) != DecodeSevenBitInt(&m[kWriteDataOffset + packed])) {
    return kUnitBadChecksum;
  }
  if (!FitsFlash(address, length)) return kUnitOutOfRange;
  // Flash programming only clears bits; setting one needs an erase first.
  const auto target = flash_.begin() + address;
  for (std::uint32_t i = 0; i < length; ++i) {
    // With flash 0xF0 and data 0x30 the check passes; data 0x0F fails, as 0xF0 & 0x0F is 0. Every
    // byte is checked before any is copied, so a refused write leaves the flash unchanged.
    if ((target[i] & data[i]) != data[i]) return kUnitNeedsErase;
  }
  std::copy(data.begin(), data.end(), target);
  if (options_.flashTimes) busy += TypicalProgramTime(address, length);
  return kUnitDone;
}

std::uint32_t VirtualUnit::Count(CommandKind kind) const {
  std::lock_guard lock(mutex_);
  const auto it = counts_.find(kind);
  // A kind never received counts 0.
  return it == counts_.end() ? 0 : it->second;
}

std::vector<std::uint8_t> VirtualUnit::Flash(std::uint32_t address, std::uint32_t length) const {
  std::lock_guard lock(mutex_);
  // A region that leaves the flash gives an empty vector, the same as a zero-length read.
  if (!FitsFlash(address, length)) return {};
  return {flash_.begin() + address, flash_.begin() + address + length};
}

std::optional<std::int32_t> VirtualUnit::FirstImageNotInPlace(const ComparedBytes& compared) const {
  constexpr std::size_t kComparedPiece = std::size_t{256} * 1024;
  // This returns before taking the lock, since the plan images never change.
  if (options_.planImages.empty()) return -1;
  std::lock_guard lock(mutex_);
  for (const FlashPlacement& image : options_.planImages) {
    // An image that would leave the flash is reported as the first one not in place.
    if (!FitsFlash(image)) return image.imageId;
    // An empty image runs no piece and so counts as in place.
    for (std::size_t offset = 0; offset < image.bytes.size(); offset += kComparedPiece) {
      const auto piece =
          image.bytes.subspan(offset, std::min(kComparedPiece, image.bytes.size() - offset));
      const bool same =
          std::equal(piece.begin(), piece.end(), flash_.begin() + image.flashAddress + offset);
      // The callback hears of a mismatching piece before the function returns for it.
      if (compared) compared(piece);
      if (!same) return image.imageId;
    }
  }
  return std::nullopt;
}

bool VirtualUnit::DumpFlash(std::ostream& out) const {
  std::lock_guard lock(mutex_);
  // The whole 8 MiB is written raw, with no header and no address.
  out.write(reinterpret_cast<const char*>(flash_.data()),
            static_cast<std::streamsize>(flash_.size()));
  // Buffered bytes that never reach the file are a failure too.
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace vessa::unit
