// Messages from the unit, cut from the input after each 0xF7, go to the
// reply dispatcher while the worker owes some answers. The dispatcher may
// write read-back data only inside its buffer, may answer the unit only with
// well-formed SysEx, and may post an answer only for a message that is one:
// a device message carrying a result or read-back data, or an identity reply.
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/sysex_shape.h"
#include "protocol/message_io.h"
#include "protocol/messages.h"
#include "protocol/reply_dispatcher.h"
#include "protocol/reply_slot.h"
#include "protocol/sysex_sender.h"

namespace vessa::fuzz {
namespace {

using namespace protocol;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

class OneMessageQueue : public MessageQueue {
 public:
  std::optional<std::span<const std::uint8_t>> FrontMessage() override {
    if (messages.empty()) return std::nullopt;
    return std::span<const std::uint8_t>(messages.front());
  }
  void PopMessage() override { messages.pop_front(); }
  std::deque<Bytes> messages;
};

class CheckedOutput : public MessageOutput {
 public:
  bool SendMessage(const std::uint8_t* data, std::uint32_t length) override {
    VESSA_FUZZ_REQUIRE(IsWellFormedSysEx({data, length}));
    return true;
  }
};

// The kinds of message that can be an answer at all; everything else must
// leave the worker's wait alone.
bool CanBeAnAnswer(std::span<const std::uint8_t> m) {
  if (m.size() < 2 || m[0] != kSysExStart) return false;
  if (m[1] == kUniversalFamily) return m.size() > 4 && m[4] == kIdentityReplySubId;
  if (m[1] != kDeviceFamily || m.size() <= kCommandOffset) return false;
  const std::uint8_t command = m[kCommandOffset];
  return command == kAck || command == kWrite || command == kRead;
}

struct Rig {
  OneMessageQueue queue;
  CheckedOutput output;
  SysExSender sender{output};
  ReplySlot slot;
  ReplyDispatcher dispatcher{queue, sender, slot};
};

}  // namespace
}  // namespace vessa::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vessa::fuzz;
  using namespace vessa::protocol;
  if (size < 2) return 0;
  // The first byte: how many answers the worker owes; the second: where the
  // read-back offset stands (at the start, or a few bytes before the end).
  const std::uint8_t owed = data[0] % 8;
  const std::size_t offset = (data[1] & 1) ? kReadBackBufferSize - data[1] / 2 : data[1] / 2;
  static Rig* rig = new Rig;  // the buffer is large; one rig for every input
  rig->slot.Reset();
  rig->dispatcher.SetReadBackOffset(static_cast<std::int32_t>(offset));
  for (std::uint8_t i = 0; i < owed; ++i) rig->slot.ExpectAnswer(1s);

  std::uint32_t posted = 0;
  for (const auto message : CutAfter({data + 2, size - 2}, kSysExEnd)) {
    const std::uint32_t ignoredBefore = rig->slot.IgnoredAnswers();
    rig->queue.messages.emplace_back(message.begin(), message.end());
    rig->dispatcher.HandleReplies();
    VESSA_FUZZ_REQUIRE(rig->queue.messages.empty());
    // Taking every answer now shows exactly what this message posted.
    std::uint32_t taken = 0;
    while (rig->slot.Wait(0ms).outcome == WaitOutcome::kAnswered) ++taken;
    const std::uint32_t ignored = rig->slot.IgnoredAnswers() - ignoredBefore;
    VESSA_FUZZ_REQUIRE(taken + ignored <= 1);
    if (taken + ignored == 1) VESSA_FUZZ_REQUIRE(CanBeAnAnswer(message));
    posted += taken;
    VESSA_FUZZ_REQUIRE(static_cast<std::size_t>(rig->dispatcher.ReadBackOffset()) <=
                       kReadBackBufferSize);
  }
  VESSA_FUZZ_REQUIRE(posted <= owed);
  return 0;
}
