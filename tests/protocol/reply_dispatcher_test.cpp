/*
 * Drives ReplyDispatcher over a FakeQueue of raw messages and checks, for each one, what reaches
 * the waiting worker through the ReplySlot, what is answered back through the SysExSender, and
 * what lands in the read-back buffer. Table cases run one HandleReplies call on a fresh rig whose
 * slot already owes kOwed answers. The state tests start with nothing owed and set up the slot,
 * offset or adopted identity themselves. No identity is adopted in the table cases, so every
 * acknowledgement sent back carries model byte 0x00.
 */
#include "protocol/reply_dispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "protocol/messages.h"
#include "tests/support/case_name.h"
#include "tests/support/recording_output.h"
#include "tests/support/sysex.h"

namespace vessa::protocol {

// Lets gtest print an Answer in a failed comparison; it sits in the Answer's namespace so
// argument-dependent lookup finds it.
void PrintTo(const Answer& a, std::ostream* os) {
  *os << "kind " << static_cast<int>(a.kind) << " status " << a.status;
}

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

class FakeQueue : public MessageQueue {
 public:
  // The span points into the front deque element, so it stays valid only until PopMessage removes
  // it.
  std::optional<std::span<const std::uint8_t>> FrontMessage() override {
    if (messages.empty()) return std::nullopt;
    return std::span<const std::uint8_t>(messages.front().data(), messages.front().size());
  }
  void PopMessage() override {
    if (!messages.empty()) messages.pop_front();
  }
  std::deque<Bytes> messages;
};

// Identical to the reply BuildReadReply builds for kTag; cases alter its bytes 5, 6, 16 or 20, or
// cut it to 18 bytes, short of its end.
Bytes ReadReplyForTag() {
  return {0xF0, 0x52, 0x00, 0x6E, 0x60, 0x04, 0x30, 0x00, 0x00, 0x04, 0x00,
          0x00, 0x31, 0x2E, 0x30, 0x30, 0x12, 0x25, 0x03, 0x6B, 0x05, 0xF7};
}

// Takes the message by value and returns the altered copy, so the shared original stays intact.
Bytes WithByte(Bytes m, std::size_t at, std::uint8_t value) {
  m[at] = value;
  return m;
}

Bytes Truncated(Bytes m, std::size_t size) {
  m.resize(size);
  return m;
}

using vessa::testing::ReadReply;
using vessa::testing::RecordingOutput;

struct DispatchCase {
  std::string name;
  std::vector<Bytes> incoming;
  std::vector<Answer> answers = {};  // what the waiting worker is given, in order
  std::vector<Bytes> sentBack = {};  // what the program answered
  Bytes readBack = {};               // bytes found at offset 0 of the read-back buffer
  std::int32_t offset = 0;           // ReadBackOffset afterwards
};

// Test listings show the case, not its bytes.
void PrintTo(const DispatchCase& c, std::ostream* os) {
  *os << c.name;
}

Answer Ack(std::int32_t result) {
  return {AnswerKind::kAcknowledgement, result};
}
Answer Read(std::int32_t status) {
  return {AnswerKind::kReadReply, status};
}

const Bytes kAck0 = {0xF0, 0x52, 0x00, 0x00, 0x00, 0x00, 0xF7};
const Bytes kAck1 = {0xF0, 0x52, 0x00, 0x00, 0x00, 0x01, 0xF7};
const Bytes kHostIdentity = {0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, 0x00, 0x00,
                             0x00, 0x00, 0x31, 0x30, 0x30, 0x30, 0xF7};
const Bytes kTag = {0x31, 0x2E, 0x30, 0x30};

// After a failed check the cases still expect kTag at offset 0 but the offset left at 0: the bytes
// may reach the buffer, yet only a verified reply advances ReadBackOffset.
std::vector<DispatchCase> Cases() {
  const Bytes sixBytes = {0x81, 0x02, 0xF3, 0x04, 0x75, 0xE6};
  // Acks reach the worker whatever their device and model bytes, with the result byte read
  // unsigned; codes 01, 04 and 05 are acknowledged with 0; code 0A, code 10 and unknown
  // general-information requests get result 1; code 03, other families, non-F0 buffers and
  // messages too short all produce nothing.
  return {
      {.name = "empty queue", .incoming = {}},
      {.name = "ack result 11",
       .incoming = {{0xF0, 0x52, 0x00, 0x6E, 0x00, 0x0B, 0xF7}},
       .answers = {Ack(11)}},
      {.name = "ack from another device and model",
       .incoming = {{0xF0, 0x52, 0x05, 0x12, 0x00, 0x00, 0xF7}},
       .answers = {Ack(0)}},
      {.name = "ack result C8 taken without sign",
       .incoming = {{0xF0, 0x52, 0x00, 0x6E, 0x00, 0xC8, 0xF7}},
       .answers = {Ack(200)}},
      // A corrupted result byte is the unit's error, never the window closing.
      {.name = "ack result FF is an error answer",
       .incoming = {{0xF0, 0x52, 0x00, 0x6E, 0x00, 0xFF, 0xF7}},
       .answers = {Ack(255)}},
      {.name = "command 02 from the unit",
       .incoming = {{0xF0, 0x52, 0x00, 0x6E, 0x02, 0xF7}},
       .answers = {{AnswerKind::kOther, 0}}},
      {.name = "verified read reply",
       .incoming = {ReadReplyForTag()},
       .answers = {Read(0)},
       .readBack = kTag,
       .offset = 4},
      {.name = "read reply, crc byte changed",
       .incoming = {WithByte(ReadReplyForTag(), 16, 0x13)},
       .answers = {Read(1)},
       .readBack = kTag,
       .offset = 0},
      {.name = "read reply, last crc byte changed",
       .incoming = {WithByte(ReadReplyForTag(), 20, 0x04)},
       .answers = {Read(1)},
       .readBack = kTag,
       .offset = 0},
      // Without data there is nothing to check: a failed read, not a bare signal.
      {.name = "read reply without data",
       .incoming = {WithByte(ReadReplyForTag(), 5, 0x03)},
       .answers = {Read(1)}},
      {.name = "read reply answering something else",
       .incoming = {WithByte(ReadReplyForTag(), 6, 0x31)},
       .answers = {Read(1)}},
      {.name = "read reply of six bytes",
       .incoming = {ReadReply(sixBytes)},
       .answers = {Read(0)},
       .readBack = sixBytes,
       .offset = 6},
      {.name = "read reply longer than its message",
       .incoming = {Truncated(ReadReplyForTag(), 18)}},
      {.name = "identity request to all-call",
       .incoming = {{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}},
       .sentBack = {kHostIdentity}},
      {.name = "unit identity reply",
       .incoming = {{0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, 0x6E, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00,
                     0x00, 0xF7}},
       .answers = {{AnswerKind::kIdentityReply, 0, {0x6E, 0x00, 0x02, 0x00}}}},
      {.name = "short identity reply",
       .incoming = {{0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, 0x6E, 0xF7}}},
      {.name = "unknown general information",
       .incoming = {{0xF0, 0x7E, 0x00, 0x06, 0x03, 0xF7}},
       .sentBack = {kAck1}},
      {.name = "universal, not general information",
       .incoming = {{0xF0, 0x7E, 0x00, 0x08, 0x01, 0xF7}}},
      {.name = "another family", .incoming = {{0xF0, 0x43, 0x00, 0x6E, 0x00, 0x00, 0xF7}}},
      {.name = "not a SysEx buffer", .incoming = {{0x90, 0x52, 0x00, 0x6E, 0x00, 0x00, 0xF7}}},
      {.name = "erase code from the unit",
       .incoming = {{0xF0, 0x52, 0x00, 0x6E, 0x0A, 0xF7}},
       .sentBack = {kAck1}},
      {.name = "unknown code",
       .incoming = {{0xF0, 0x52, 0x00, 0x6E, 0x10, 0xF7}},
       .sentBack = {kAck1}},
      {.name = "code 03 ignored", .incoming = {{0xF0, 0x52, 0x00, 0x6E, 0x03, 0xF7}}},
      {.name = "codes 01 04 05 acknowledged",
       .incoming = {{0xF0, 0x52, 0x00, 0x6E, 0x01, 0xF7},
                    {0xF0, 0x52, 0x00, 0x6E, 0x04, 0xF7},
                    {0xF0, 0x52, 0x00, 0x6E, 0x05, 0xF7}},
       .sentBack = {kAck0, kAck0, kAck0}},
      {.name = "two acks in one tick are two answers",
       .incoming = {{0xF0, 0x52, 0x00, 0x6E, 0x00, 0x00, 0xF7},
                    {0xF0, 0x52, 0x00, 0x6E, 0x00, 0x05, 0xF7}},
       .answers = {Ack(0), Ack(5)}},
      {.name = "too short for a command code", .incoming = {{0xF0, 0x52, 0x00, 0x6E}}},
      {.name = "ack too short for its result", .incoming = {{0xF0, 0x52, 0x00, 0x6E, 0x00}}},
      {.name = "lone start byte", .incoming = {{0xF0}}},
      {.name = "empty buffer", .incoming = {Bytes{}}},
  };
}

// A dispatcher over a fake queue, recording what it sends back.
struct DispatcherRig {
  FakeQueue queue;
  RecordingOutput output;
  SysExSender sender{output};
  ReplySlot slot;
  // Declared last because members are built in declaration order and the dispatcher holds the
  // queue, sender and slot above it.
  ReplyDispatcher dispatcher{queue, sender, slot};

  // Every answer the worker would be given now, in order.
  std::vector<Answer> TakeAnswers() {
    std::vector<Answer> answers;
    // Wait(0ms) returns at once, so the loop stops at the first outcome other than kAnswered
    // without blocking.
    for (WaitResult r = slot.Wait(0ms); r.outcome == WaitOutcome::kAnswered; r = slot.Wait(0ms)) {
      answers.push_back(r.answer);
    }
    return answers;
  }
};

// More answers owed than any case gives, so every answer is taken.
constexpr int kOwed = 4;

class ReplyDispatcherTest : public ::testing::TestWithParam<DispatchCase>, protected DispatcherRig {
 protected:
  void SetUp() override {
    // Each ExpectAnswer owes one answer with a second to arrive; an answer with nothing owed is
    // counted as ignored, not delivered.
    for (int i = 0; i < kOwed; ++i) slot.ExpectAnswer(1s);
  }
};

TEST_P(ReplyDispatcherTest, HandlesEveryQueuedMessage) {
  const DispatchCase& c = GetParam();
  for (const Bytes& m : c.incoming) queue.messages.push_back(m);

  dispatcher.HandleReplies();

  // Every message is popped, including those the dispatcher ignores or cannot parse.
  EXPECT_TRUE(queue.messages.empty());
  EXPECT_EQ(TakeAnswers(), c.answers);
  EXPECT_EQ(output.sent, c.sentBack);
  EXPECT_EQ(dispatcher.ReadBack(0, c.readBack.size()), c.readBack);
  EXPECT_EQ(dispatcher.ReadBackOffset(), c.offset);
}

// Case names become test names, so "codes 01 04 05 acknowledged" becomes
// "Codes01_04_05Acknowledged".
INSTANTIATE_TEST_SUITE_P(Messages, ReplyDispatcherTest, ::testing::ValuesIn(Cases()),
                         vessa::testing::NameOfCase());

class ReplyDispatcherStateTest : public ::testing::Test, protected DispatcherRig {};

TEST_F(ReplyDispatcherStateTest, VerifiedRepliesFillTheBufferBackToBack) {
  slot.ExpectAnswer(1s);
  slot.ExpectAnswer(1s);
  // The second reply starts where the first left the offset, 3, and ends at 5.
  queue.messages = {ReadReply({1, 2, 3}), ReadReply({4, 5})};
  dispatcher.HandleReplies();
  EXPECT_EQ(dispatcher.ReadBackOffset(), 5);
  EXPECT_EQ(dispatcher.ReadBack(0, 5), (Bytes{1, 2, 3, 4, 5}));
}

TEST_F(ReplyDispatcherStateTest, ReplyThatWouldNotFitWritesNothing) {
  slot.ExpectAnswer(1s);
  // Two bytes of room remain, fewer than the four tag bytes.
  dispatcher.SetReadBackOffset(static_cast<std::int32_t>(kReadBackBufferSize - 2));
  queue.messages = {ReadReplyForTag()};
  dispatcher.HandleReplies();
  EXPECT_EQ(TakeAnswers(), std::vector<Answer>{Read(kStatusFailure)});
  EXPECT_EQ(dispatcher.ReadBackOffset(), static_cast<std::int32_t>(kReadBackBufferSize - 2));
  // The buffer starts zeroed, and the refused reply touches neither of its last two bytes.
  EXPECT_EQ(dispatcher.ReadBack(kReadBackBufferSize - 2, 2), (Bytes{0, 0}));
}

TEST_F(ReplyDispatcherStateTest, AnswersWithNothingOwedAreIgnored) {
  slot.ExpectAnswer(1s);
  queue.messages = {{0xF0, 0x52, 0x00, 0x6E, 0x00, 0x03, 0xF7},
                    {0xF0, 0x52, 0x00, 0x6E, 0x00, 0x00, 0xF7}};
  dispatcher.HandleReplies();
  // The first answer is the one owed; the second had nobody to answer.
  EXPECT_EQ(TakeAnswers(), std::vector<Answer>{Ack(3)});
  EXPECT_EQ(slot.IgnoredAnswers(), 1u);
}

TEST_F(ReplyDispatcherStateTest, AnswersAfterClosingAreDroppedAndEveryWaitEndsAtOnce) {
  slot.ExpectAnswer(1s);
  // Once closed, the slot drops the acknowledgement, identity reply and read reply alike, and each
  // later Wait returns kClosing without waiting out its timeout.
  slot.Close();
  queue.messages = {{0xF0, 0x52, 0x00, 0x6E, 0x00, 0x00, 0xF7},
                    {0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, 0x6E, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0xF7},
                    ReadReplyForTag()};
  dispatcher.HandleReplies();
  EXPECT_EQ(slot.Wait(10s).outcome, WaitOutcome::kClosing);
  EXPECT_EQ(slot.Wait(10s).outcome, WaitOutcome::kClosing);
}

TEST_F(ReplyDispatcherStateTest, UnknownGeneralInformationIsRefusedWithTheAdoptedModel) {
  // With an identity adopted, the refusal carries model byte 0x6E where the table cases sent 0x00.
  sender.AdoptIdentity({0x6E, 0x00, 0x02, 0x00});
  queue.messages = {{0xF0, 0x7E, 0x00, 0x06, 0x03, 0xF7}};
  dispatcher.HandleReplies();
  ASSERT_EQ(output.sent.size(), 1u);
  EXPECT_EQ(output.sent[0], (Bytes{0xF0, 0x52, 0x00, 0x6E, 0x00, 0x01, 0xF7}));
}

}  // namespace
}  // namespace vessa::protocol
