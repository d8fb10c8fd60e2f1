// The virtual unit on its own: flash rules, the time it takes, and option
// parsing.
#include "unit/virtual_unit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "protocol/messages.h"
#include "tests/support/case_name.h"
#include "tests/support/sysex.h"
#include "unit/flash_timing.h"

namespace vessa::unit {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using Message = std::vector<std::uint8_t>;
using vessa::testing::Ack;
using vessa::testing::EraseCommand;
using vessa::testing::FinishCommand;
using vessa::testing::IdentityRequest;
using vessa::testing::ReadRequest;
using vessa::testing::UnitIdentityReply;
using vessa::testing::WriteCommand;

// A unit with default options whose answers land in answers_. Exchange reads answers_ as soon as
// Receive returns, so it sees only what the unit sent during that call.
class UnitOnItsOwn : public ::testing::Test {
 protected:
  Message Exchange(const Message& message) {
    // Cleared so an answer left over from an earlier exchange can't pass as this one's.
    answers_.clear();
    unit_.Receive(message);
    // When the unit sends nothing, the result is an empty message; when it sends several, only the
    // last counts.
    return answers_.empty() ? Message{} : answers_.back();
  }

  std::vector<Message> answers_;
  // Declared after answers_, so answers_ is built before the unit whose callback writes into it.
  VirtualUnit unit_{UnitOptions{}, [this](std::span<const std::uint8_t> m) {
                      answers_.emplace_back(m.begin(), m.end());
                    }};
};

TEST_F(UnitOnItsOwn, WritesOnlyClearBits) {
  // Erased flash reads 0xFF, and a write may only clear bits: here the first byte goes from 0xFF
  // to 0xF0, which clears bits only.
  EXPECT_EQ(Exchange(WriteCommand(0x100, {0xF0, 0x0F})), Ack(kUnitDone));
  // Setting a bit that is clear needs an erase: refused, flash unchanged.
  EXPECT_EQ(Exchange(WriteCommand(0x100, {0xFF, 0x0F})), Ack(kUnitNeedsErase));
  EXPECT_THAT(unit_.Flash(0x100, 2), ElementsAre(0xF0, 0x0F));
  // The erase sets both bytes back to the erased 0xFF, after which any value may be written.
  EXPECT_EQ(Exchange(EraseCommand(0x100, 2)), Ack(kUnitDone));
  EXPECT_THAT(unit_.Flash(0x100, 2), ElementsAre(0xFF, 0xFF));
}

TEST_F(UnitOnItsOwn, RefusesABadChecksumAndRegionsOutsideTheFlash) {
  auto bad = WriteCommand(0x10, {0x00});
  bad[bad.size() - 3] ^= 0x01;  // a checksum byte
  EXPECT_EQ(Exchange(bad), Ack(kUnitBadChecksum));
  // A refused write leaves the byte in its erased state.
  EXPECT_THAT(unit_.Flash(0x10, 1), ElementsAre(0xFF));
  // Two bytes from the last flash byte reach one byte past the end, so the whole write is refused.
  EXPECT_EQ(Exchange(WriteCommand(kFlashSize - 1, {0x00, 0x00})), Ack(kUnitOutOfRange));
  EXPECT_EQ(Exchange(EraseCommand(kFlashSize, 1)), Ack(kUnitOutOfRange));
}

// The read's address and length come back in the reply, followed by the four written bytes and a
// checksum, compared byte for byte.
TEST_F(UnitOnItsOwn, AnswersReadsFromItsFlash) {
  Exchange(WriteCommand(0x22FFC, {0x31, 0x2E, 0x30, 0x30}));
  // A reply worked out by hand for these four bytes.
  EXPECT_EQ(Exchange(ReadRequest(0x22FFC, 4)),
            (Message{0xF0, 0x52, 0x00, 0x6E, 0x60, 0x04, 0x30, 0x00, 0x00, 0x04, 0x00,
                     0x00, 0x31, 0x2E, 0x30, 0x30, 0x12, 0x25, 0x03, 0x6B, 0x05, 0xF7}));
}

TEST_F(UnitOnItsOwn, ReadsUpToTheFlashEndAndNoFurther) {
  struct ReadCase {
    std::uint32_t address;
    std::uint32_t length;
    bool inFlash;
  };
  // An empty read at the very end must not touch the element past the flash
  // (a build with library assertions stops there).
  const ReadCase cases[] = {
      {.address = kFlashSize - 1, .length = 1, .inFlash = true},
      {.address = kFlashSize, .length = 0, .inFlash = true},
      {.address = kFlashSize, .length = 1, .inFlash = false},
      {.address = kFlashSize + 1, .length = 0, .inFlash = false},
  };
  // A read is in range when it ends at or before kFlashSize. At kFlashSize a zero-length read is
  // still in range, and one byte further is not.
  for (const ReadCase& c : cases) {
    const auto answer = Exchange(ReadRequest(c.address, c.length));
    if (c.inFlash) {
      // Only the reply's size is checked here, and it depends on the length alone.
      EXPECT_EQ(answer.size(), protocol::ReadReplySize(c.length)) << c.address << "+" << c.length;
    } else {
      EXPECT_EQ(answer, Ack(kUnitOutOfRange)) << c.address << "+" << c.length;
    }
  }
}

struct RuleCase {
  const char* text;
  bool valid;
};

// Test listings show the case, not its bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
  *os << c.text;
}

class FaultRuleParsing : public ::testing::TestWithParam<RuleCase> {};

// Only whether a rule parses is checked here; what it holds is checked in
// KeepsTheRangeAndTheAction.
TEST_P(FaultRuleParsing, AcceptsOnlyWellFormedRules) {
  EXPECT_EQ(ParseFaultRule(GetParam().text).has_value(), GetParam().valid) << GetParam().text;
}

// By these cases a rule is kind:count or kind:first-last:action. Counts start at 1 and a range
// must not run backwards. corrupt and nodata go with reads only, and error codes reach 255. delay
// may follow error but not drop, and it must carry a number.
INSTANTIATE_TEST_SUITE_P(
    Rules, FaultRuleParsing,
    ::testing::Values(RuleCase{.text = "write:3:drop", .valid = true},
                      RuleCase{.text = "erase:1-6:error=3", .valid = true},
                      RuleCase{.text = "read:1:corrupt", .valid = true},
                      RuleCase{.text = "finish:2:delay=50", .valid = true},
                      RuleCase{.text = "write:1:corrupt", .valid = false},
                      RuleCase{.text = "write:0:drop", .valid = false},
                      RuleCase{.text = "write:5-2:drop", .valid = false},
                      RuleCase{.text = "flash:1:drop", .valid = false},
                      RuleCase{.text = "write:1:error=255", .valid = true},
                      RuleCase{.text = "write:1:error=256", .valid = false},
                      RuleCase{.text = "read:1:nodata", .valid = true},
                      RuleCase{.text = "write:1:nodata", .valid = false},
                      RuleCase{.text = "enter:1:duplicate", .valid = true},
                      RuleCase{.text = "write:2:error=3,delay=450", .valid = true},
                      RuleCase{.text = "write:2:drop,delay=450", .valid = false},
                      RuleCase{.text = "write:2:error=3,delay=", .valid = false},
                      RuleCase{.text = "write:1", .valid = false},
                      RuleCase{.text = "write:x:drop", .valid = false},
                      RuleCase{.text = "write:1:explode", .valid = false}));

TEST(FaultRuleParsing, KeepsTheRangeAndTheAction) {
  // The dereference assumes the rule parses; an empty result here would be undefined behaviour
  // rather than a failed expectation.
  const auto rule = *ParseFaultRule("erase:2-7:error=11");
  EXPECT_EQ(rule.kind, CommandKind::kErase);
  EXPECT_EQ(rule.first, 2u);
  EXPECT_EQ(rule.last, 7u);
  EXPECT_EQ(rule.action, FaultAction::kError);
  EXPECT_EQ(rule.code, 11);
}

TEST(UnitOptionParsing, ReadsIdentityAndRejectsBadValues) {
  UnitOptions options;
  std::string error;
  // Three options in a row, each read by one call that moves i past what it took.
  std::vector<std::string> args = {"--identity", "6E000100", "--preload", "--identity", "6E00"};
  std::size_t i = 0;
  // The hex pairs give the four identity bytes in order, 6E 00 01 00.
  ASSERT_TRUE(ParseUnitOption(args, i, options, error));
  EXPECT_EQ(options.identity, (protocol::Identity{0x6E, 0x00, 0x01, 0x00}));
  ASSERT_TRUE(ParseUnitOption(args, i, options, error));
  EXPECT_TRUE(options.preload);
  // "6E00" gives only two bytes, so the call fails and fills error.
  EXPECT_FALSE(ParseUnitOption(args, i, options, error));
  EXPECT_FALSE(error.empty());
}

struct ServiceTimeCase {
  const char* value;
  bool valid;
};

// Test listings show the case, not its bytes.
void PrintTo(const ServiceTimeCase& c, std::ostream* os) {
  *os << c.value;
}

class ServiceTimeParsing : public ::testing::TestWithParam<ServiceTimeCase> {};

TEST_P(ServiceTimeParsing, AcceptsKindEqualsMillisecondsOrThePreset) {
  const std::vector<std::string> args = {"--service-time", GetParam().value};
  UnitOptions options;
  std::string error;
  std::size_t i = 0;
  EXPECT_EQ(ParseUnitOption(args, i, options, error), GetParam().valid);
  EXPECT_EQ(error.empty(), GetParam().valid) << error;
  // A value that parses moves i past both the flag and the value (to 2); one that fails leaves i
  // at 0.
  EXPECT_EQ(i, GetParam().valid ? args.size() : 0u);
}

// By these cases a value is one known kind, =, and plain decimal digits that fit, or exactly the
// lowercase word realistic. Only one kind is allowed per value.
INSTANTIATE_TEST_SUITE_P(
    Values, ServiceTimeParsing,
    ::testing::Values(ServiceTimeCase{.value = "write=3", .valid = true},
                      ServiceTimeCase{.value = "erase=0", .valid = true},
                      ServiceTimeCase{.value = "identity=60000", .valid = true},
                      ServiceTimeCase{.value = "realistic", .valid = true},
                      ServiceTimeCase{.value = "write", .valid = false},
                      ServiceTimeCase{.value = "write=", .valid = false},
                      ServiceTimeCase{.value = "=3", .valid = false},
                      ServiceTimeCase{.value = "write=-1", .valid = false},
                      ServiceTimeCase{.value = "write=+3", .valid = false},
                      ServiceTimeCase{.value = "write=3ms", .valid = false},
                      ServiceTimeCase{.value = "write=1.5", .valid = false},
                      ServiceTimeCase{.value = "flash=3", .valid = false},
                      ServiceTimeCase{.value = "write=99999999999", .valid = false},
                      ServiceTimeCase{.value = "write=3,erase=4", .valid = false},
                      ServiceTimeCase{.value = "Realistic", .valid = false},
                      ServiceTimeCase{.value = "realistic=1", .valid = false},
                      ServiceTimeCase{.value = "", .valid = false}));

TEST(ServiceTimeParsing, EachValueSetsItsOwnKindAndTheLastOneWins) {
  const std::vector<std::string> args = {"--service-time", "realistic",      "--service-time",
                                         "write=3",        "--service-time", "erase=40",
                                         "--service-time", "write=5",        "--service-time"};
  UnitOptions options;
  std::string error;
  std::size_t i = 0;
  // Parses until a call fails, which here is the last --service-time, at index 8.
  while (ParseUnitOption(args, i, options, error)) {
  }
  EXPECT_EQ(i, args.size() - 1);
  EXPECT_FALSE(error.empty()) << "a last --service-time without a value";
  // realistic only turns on flashTimes and adds nothing to serviceTime. The later write=5 replaces
  // write=3.
  EXPECT_TRUE(options.flashTimes);
  EXPECT_EQ(options.serviceTime, (std::map<CommandKind, std::chrono::milliseconds>{
                                     {CommandKind::kErase, 40ms}, {CommandKind::kWrite, 5ms}}));
}

// A unit whose answers are recorded with the moment they left it. The test
// hands it messages one at a time, as a transport does.
class UnitThatTakesTime : public ::testing::Test {
 protected:
  using Clock = std::chrono::steady_clock;

  struct TimedAnswer {
    Clock::time_point sent;
    Message bytes;
  };

  // All of `messages` arrive together at the returned moment.
  Clock::time_point Serve(UnitOptions options, const std::vector<Message>& messages) {
    // A fresh unit for each call, gone when Serve returns. Each answer is stamped in the send
    // callback, at the moment it leaves.
    VirtualUnit unit(std::move(options), [this](std::span<const std::uint8_t> m) {
      answers_.push_back({Clock::now(), Message(m.begin(), m.end())});
    });
    // Taken before the first Receive, so every message counts as arriving at this moment.
    const auto arrival = Clock::now();
    for (const Message& message : messages) unit.Receive(message);
    return arrival;
  }

  std::vector<Message> AnswerBytes() const {
    std::vector<Message> bytes;
    for (const TimedAnswer& answer : answers_) bytes.push_back(answer.bytes);
    return bytes;
  }

  std::vector<TimedAnswer> answers_;
};

// The work adds up in arrival order: erase 30 ms, the refused write +10 = 40, the identity request
// +0 = 40, the write +10 = 50, and the finish +20 = 70.
TEST_F(UnitThatTakesTime, AnswersInArrivalOrderAfterTheWorkOfEveryCommandBefore) {
  UnitOptions options;
  options.serviceTime[CommandKind::kErase] = 30ms;
  options.serviceTime[CommandKind::kWrite] = 10ms;
  options.serviceTime[CommandKind::kFinish] = 20ms;
  auto badChecksum = WriteCommand(0x10, {0x00});
  badChecksum[badChecksum.size() - 3] ^= 0x01;
  const auto arrival = Serve(options, {EraseCommand(0x2000, 0x1000), badChecksum, IdentityRequest(),
                                       WriteCommand(0x2000, {0x00}), FinishCommand()});

  // A refused write takes its time too; an identity request takes none.
  EXPECT_EQ(AnswerBytes(), (std::vector<Message>{Ack(kUnitDone), Ack(kUnitBadChecksum),
                                                 UnitIdentityReply(kDefaultUnitIdentity),
                                                 Ack(kUnitDone), Ack(kUnitDone)}));
  // One command at a time: each answer waits for the work queued before it.
  const std::vector<std::chrono::milliseconds> workDone = {30ms, 40ms, 40ms, 50ms, 70ms};
  ASSERT_EQ(answers_.size(), workDone.size());
  for (std::size_t i = 0; i < workDone.size(); ++i) {
    // Only a lower bound: a sleep may overrun, so an answer may come late but never early.
    EXPECT_GE(answers_[i].sent - arrival, workDone[i]) << "answer " << i;
  }
}

// The erase has no service time of its own, so its 150 ms is all flash work.
TEST_F(UnitThatTakesTime, FlashTimesAddTheFlashsWorkToTheServiceTime) {
  UnitOptions options;
  options.flashTimes = true;
  options.serviceTime[CommandKind::kWrite] = 2ms;
  // One 64 KiB block erased, then one 256-byte page programmed.
  const auto arrival =
      Serve(options, {EraseCommand(0x10000, 0x10000), WriteCommand(0x10000, {0x00})});

  EXPECT_EQ(AnswerBytes(), (std::vector<Message>{Ack(kUnitDone), Ack(kUnitDone)}));
  ASSERT_EQ(answers_.size(), 2u);
  EXPECT_GE(answers_[0].sent - arrival, 150ms);
  // The write waits for the erase, then adds its 2 ms service time and 400 µs for its one page.
  EXPECT_GE(answers_[1].sent - arrival, 150ms + 2ms + 400us);
}

struct FlashTimeCase {
  const char* name;
  std::uint32_t address;
  std::uint32_t length;
  std::chrono::microseconds erase;
  std::chrono::microseconds program;
};

// Test listings show the case, not its bytes.
void PrintTo(const FlashTimeCase& c, std::ostream* os) {
  *os << c.name;
}

class TypicalFlashTimes : public ::testing::TestWithParam<FlashTimeCase> {};

// Both times count the units a region touches. 0xFFF+2 crosses a sector and a page boundary: 2 ×
// 45 ms and 2 × 400 µs. 0x8000+0x10000 is off a 64 KiB boundary: two 32 KiB blocks, 240 ms.
// 0x23000+0x1D000 is five sectors (225 ms), then a 32 KiB block at 0x28000 (120 ms), then a 64 KiB
// block at 0x30000 (150 ms), for 495 ms; its 464 pages take 185600 µs.
TEST_P(TypicalFlashTimes, CountWholeSectorsBlocksAndPages) {
  EXPECT_EQ(TypicalEraseTime(GetParam().address, GetParam().length), GetParam().erase);
  EXPECT_EQ(TypicalProgramTime(GetParam().address, GetParam().length), GetParam().program);
}

// Sector erase 45 ms, 32 KiB block 120 ms, 64 KiB block 150 ms, page 0.4 ms.
INSTANTIATE_TEST_SUITE_P(Regions, TypicalFlashTimes,
                         ::testing::Values(FlashTimeCase{.name = "Nothing",
                                                         .address = 0x1000,
                                                         .length = 0,
                                                         .erase = 0ms,
                                                         .program = 0ms},
                                           FlashTimeCase{.name = "InsideOneSectorAndPage",
                                                         .address = 0x100,
                                                         .length = 2,
                                                         .erase = 45ms,
                                                         .program = 400us},
                                           FlashTimeCase{.name = "AcrossTwoSectorsAndPages",
                                                         .address = 0xFFF,
                                                         .length = 2,
                                                         .erase = 90ms,
                                                         .program = 800us},
                                           FlashTimeCase{.name = "OneChunk",
                                                         .address = 0x2000,
                                                         .length = 0x1000,
                                                         .erase = 45ms,
                                                         .program = 6400us},
                                           FlashTimeCase{.name = "AlignedBlock",
                                                         .address = 0x10000,
                                                         .length = 0x10000,
                                                         .erase = 150ms,
                                                         .program = 102400us},
                                           FlashTimeCase{.name = "BlockOffItsBoundary",
                                                         .address = 0x8000,
                                                         .length = 0x10000,
                                                         .erase = 240ms,
                                                         .program = 102400us},
                                           // Five sectors, a 32 KiB block and a 64 KiB block.
                                           FlashTimeCase{.name = "RegionOfImage133",
                                                         .address = 0x23000,
                                                         .length = 0x1D000,
                                                         .erase = 495ms,
                                                         .program = 185600us},
                                           FlashTimeCase{.name = "EndOfTheFlash",
                                                         .address = 0x7FF000,
                                                         .length = 0x1000,
                                                         .erase = 45ms,
                                                         .program = 6400us}),
                         vessa::testing::NameOfCase());

TEST(UnitOptionParsing, TakesOnlySevenBitIdentityBytes) {
  // The unit sends its identity inside SysEx, where a byte from 0x80 up is a status byte.
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {{.text = "7F7F7F7F", .valid = true},
                        {.text = "80000000", .valid = false},
                        {.text = "6E0002FF", .valid = false}};
  // Each case gets fresh options and index, so a failure can't carry over into the next case.
  for (const auto& [text, valid] : cases) {
    UnitOptions options;
    std::string error;
    const std::vector<std::string> args = {"--identity", text};
    std::size_t i = 0;
    // A byte from 0x80 up, in any of the four places, rejects the whole identity.
    EXPECT_EQ(ParseUnitOption(args, i, options, error), valid) << text;
    EXPECT_EQ(error.empty(), valid) << text;
  }
}

}  // namespace
}  // namespace vessa::unit
