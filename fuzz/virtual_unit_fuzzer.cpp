// Host messages, cut from the input after each 0xF7, go to a virtual unit.
// Every answer must be one well-formed reply, a read must return what the
// flash holds, and the flash may change only where an acknowledged write or
// erase says so.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/sysex_shape.h"
#include "protocol/crc32.h"
#include "protocol/encodings.h"
#include "protocol/messages.h"
#include "unit/virtual_unit.h"

namespace vessa::fuzz {
namespace {

using namespace protocol;
using unit::CommandKind;
using unit::FaultAction;
using unit::FaultRule;
using unit::kErasedByte;
using unit::kFlashSize;
using unit::kUnitDone;
using unit::UnitOptions;
using unit::VirtualUnit;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kEveryTime = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint8_t kInjectedError = 0x7F;
constexpr std::uint8_t kModel = unit::kDefaultUnitIdentity[0];
// Of a longer erased region only the start is looked at, so that erasing the
// whole flash stays cheap.
constexpr std::uint32_t kCheckedEraseSpan = 0x10000;

// The input's first byte picks the kind of unit.
enum class Variant : std::uint8_t { kPlain, kCorruptReads, kRefusesChanges, kCount };
constexpr std::size_t kVariantCount = static_cast<std::size_t>(Variant::kCount);

UnitOptions OptionsFor(Variant variant) {
  UnitOptions options;
  if (variant == Variant::kCorruptReads) {
    options.faults.push_back({CommandKind::kRead, 1, kEveryTime, FaultAction::kCorrupt});
  } else if (variant == Variant::kRefusesChanges) {
    for (CommandKind kind : {CommandKind::kErase, CommandKind::kWrite}) {
      options.faults.push_back({kind, 1, kEveryTime, FaultAction::kError, kInjectedError});
    }
  }
  return options;
}

// Units live from one input to the next, since a fresh one would spend most
// of each run filling 8 MiB of flash. Their fault rules hold for every
// occurrence and each input's writes are erased afterwards, so what a unit
// answers does not depend on the inputs before.
struct Rig {
  Rig() {
    for (std::size_t i = 0; i < kVariantCount; ++i) {
      units[i] = std::make_unique<VirtualUnit>(
          OptionsFor(static_cast<Variant>(i)),
          [this](std::span<const std::uint8_t> m) { answers.emplace_back(m.begin(), m.end()); });
    }
  }
  std::vector<Bytes> answers;
  std::array<std::unique_ptr<VirtualUnit>, kVariantCount> units;
};

struct Region {
  std::uint32_t address;
  std::uint32_t length;
};

struct WriteRequest {
  std::uint32_t address;
  Bytes data;
};

bool FitsFlash(std::uint32_t address, std::size_t length) {
  return address <= kFlashSize && length <= kFlashSize - address;
}

bool IsDeviceCommand(std::span<const std::uint8_t> m, Command command) {
  return m.size() > kCommandOffset && m[0] == kSysExStart && m[1] == kDeviceFamily &&
         m[kCommandOffset] == command;
}

// The address and length fields of an erase or read request, as the protocol
// lays them out; nothing when the message is too short to hold them.
std::optional<Region> RegionOf(std::span<const std::uint8_t> m, std::size_t addressOffset,
                               std::size_t lengthOffset) {
  if (m.size() < lengthOffset + kSevenBitIntSize) return std::nullopt;
  return Region{DecodeSevenBitInt(&m[addressOffset]), DecodeSevenBitInt(&m[lengthOffset])};
}

std::optional<WriteRequest> WriteIn(std::span<const std::uint8_t> m) {
  if (!IsDeviceCommand(m, kWrite) || m.size() < kWriteDataOffset) return std::nullopt;
  const std::uint32_t length = DecodeTwoByteLength(&m[kWriteLengthOffset]);
  const std::uint32_t packed = PackedLength(length);
  if (m.size() < kWriteDataOffset + packed) return std::nullopt;
  WriteRequest request{DecodeSevenBitInt(&m[kWriteAddressOffset]), Bytes(length)};
  UnpackData(request.data.data(), m.data() + kWriteDataOffset, packed);
  return request;
}

// The result code when `answer` is an acknowledgement from this unit.
std::optional<std::uint8_t> AckResult(const Bytes& answer) {
  if (answer.size() != kAckSize) return std::nullopt;
  Bytes ack(kAckSize);
  BuildAck(ack.data(), kModel, answer[kAckResultOffset]);
  if (answer != ack) return std::nullopt;
  return answer[kAckResultOffset];
}

Bytes IdentityReply() {
  Bytes reply(kIdentityReplySize);
  BuildUnitIdentityReply(reply.data(), unit::kDefaultUnitIdentity);
  return reply;
}

void CheckReadReply(const VirtualUnit& unit, const Bytes& reply,
                    std::span<const std::uint8_t> request, bool corrupt) {
  const auto asked = RegionOf(request, kReadAddressOffset, kReadLengthOffset);
  VESSA_FUZZ_REQUIRE(IsDeviceCommand(request, kRead) && asked);
  Bytes head(kReadReplyHead.begin(), kReadReplyHead.end());
  head[kModelByteOffset] = kModel;
  VESSA_FUZZ_REQUIRE(reply.size() >= kReadReplyOverhead &&
                     std::equal(head.begin(), head.end(), reply.begin()));
  const std::uint32_t length = DecodeTwoByteLength(&reply[kReadReplyLengthOffset]);
  VESSA_FUZZ_REQUIRE(length == asked->length && reply.size() == ReadReplySize(length));
  Bytes data(length);
  UnpackData(data.data(), &reply[kReadReplyDataOffset], PackedLength(length));
  VESSA_FUZZ_REQUIRE(data == unit.Flash(asked->address, length));
  const std::uint32_t crc = DecodeSevenBitInt(&reply[kReadReplyDataOffset + PackedLength(length)]);
  VESSA_FUZZ_REQUIRE((Crc32(data.data(), length) == crc) != corrupt);
}

// Sends one message and checks the answer and the flash; adds the region of
// an acknowledged write to `written`.
void Exchange(Rig& rig, Variant variant, std::span<const std::uint8_t> m,
              std::vector<Region>& written) {
  VirtualUnit& unit = *rig.units[static_cast<std::size_t>(variant)];
  const auto write = WriteIn(m);
  const bool writeFits = write && FitsFlash(write->address, write->data.size());
  const auto writeLength = static_cast<std::uint32_t>(writeFits ? write->data.size() : 0);
  const Bytes before = writeFits ? unit.Flash(write->address, writeLength) : Bytes{};

  rig.answers.clear();
  unit.Receive(m);

  VESSA_FUZZ_REQUIRE(rig.answers.size() <= 1);
  if (m.empty() || m[0] != kSysExStart) VESSA_FUZZ_REQUIRE(rig.answers.empty());
  if (std::equal(m.begin(), m.end(), kIdentityRequest.begin(), kIdentityRequest.end())) {
    VESSA_FUZZ_REQUIRE(rig.answers.size() == 1 && rig.answers[0] == IdentityReply());
  }
  std::optional<std::uint8_t> result;
  if (!rig.answers.empty()) {
    const Bytes& answer = rig.answers[0];
    VESSA_FUZZ_REQUIRE(IsWellFormedSysEx(answer));
    result = AckResult(answer);
    if (!result && answer != IdentityReply()) {
      CheckReadReply(unit, answer, m, variant == Variant::kCorruptReads);
    }
  }
  const bool changes = IsDeviceCommand(m, kWrite) || IsDeviceCommand(m, kErase);
  if (variant == Variant::kRefusesChanges && changes) {
    VESSA_FUZZ_REQUIRE(result == kInjectedError);
  }

  if (write && result == kUnitDone) VESSA_FUZZ_REQUIRE(writeFits);
  if (writeFits) {
    const Bytes after = unit.Flash(write->address, writeLength);
    VESSA_FUZZ_REQUIRE(after == (result == kUnitDone ? write->data : before));
    if (result == kUnitDone) written.push_back({write->address, writeLength});
  }
  const auto erase = IsDeviceCommand(m, kErase)
                         ? RegionOf(m, kEraseAddressOffset, kEraseLengthOffset)
                         : std::nullopt;
  if (erase && result == kUnitDone) {
    VESSA_FUZZ_REQUIRE(FitsFlash(erase->address, erase->length));
    const Bytes start = unit.Flash(erase->address, std::min(erase->length, kCheckedEraseSpan));
    VESSA_FUZZ_REQUIRE(
        std::all_of(start.begin(), start.end(), [](std::uint8_t b) { return b == kErasedByte; }));
  }
}

void EraseAgain(Rig& rig, Variant variant, const std::vector<Region>& written) {
  for (const Region& region : written) {
    Bytes erase(kEraseSize);
    BuildEraseCommand(erase.data(), kModel, region.address, region.length);
    rig.answers.clear();
    rig.units[static_cast<std::size_t>(variant)]->Receive(erase);
    VESSA_FUZZ_REQUIRE(rig.answers.size() == 1 && AckResult(rig.answers[0]) == kUnitDone);
  }
}

}  // namespace
}  // namespace vessa::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vessa::fuzz;
  if (size == 0) return 0;
  static Rig rig;
  const auto variant = static_cast<Variant>(data[0] % kVariantCount);
  std::vector<Region> written;
  for (const auto message : CutAfter({data + 1, size - 1}, vessa::protocol::kSysExEnd)) {
    Exchange(rig, variant, message, written);
  }
  EraseAgain(rig, variant, written);
  return 0;
}
