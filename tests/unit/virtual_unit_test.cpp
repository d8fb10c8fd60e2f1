// The virtual unit on its own: flash rules, the time it takes, and option
// parsing.
#include "unit/virtual_unit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "protocol/messages.h"
#include "unit/flash_timing.h"

namespace vessa::unit {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using Message = std::vector<std::uint8_t>;

Message Write(std::uint32_t address, std::vector<std::uint8_t> data) {
  Message m(protocol::WriteCommandSize(static_cast<std::uint32_t>(data.size())));
  protocol::BuildWriteCommand(m.data(), 0x6E, data.data(), address,
                              static_cast<std::uint32_t>(data.size()));
  return m;
}

Message Erase(std::uint32_t address, std::uint32_t length) {
  Message m(protocol::kEraseSize);
  protocol::BuildEraseCommand(m.data(), 0x6E, address, length);
  return m;
}

Message Finish() {
  Message m(protocol::kFinishSize);
  protocol::BuildFinish(m.data(), 0x6E);
  return m;
}

Message Ack(std::uint8_t result) {
  return {0xF0, 0x52, 0x00, 0x6E, 0x00, result, 0xF7};
}

class UnitOnItsOwn : public ::testing::Test {
 protected:
  Message Exchange(const Message& message) {
    answers_.clear();
    unit_.Receive(message);
    return answers_.empty() ? Message{} : answers_.back();
  }

  std::vector<Message> answers_;
  VirtualUnit unit_{UnitOptions{}, [this](std::span<const std::uint8_t> m) {
                      answers_.emplace_back(m.begin(), m.end());
                    }};
};

TEST_F(UnitOnItsOwn, WritesOnlyClearBits) {
  EXPECT_EQ(Exchange(Write(0x100, {0xF0, 0x0F})), Ack(kUnitDone));
  // Setting a bit that is clear needs an erase: refused, flash unchanged.
  EXPECT_EQ(Exchange(Write(0x100, {0xFF, 0x0F})), Ack(kUnitNeedsErase));
  EXPECT_THAT(unit_.Flash(0x100, 2), ElementsAre(0xF0, 0x0F));
  EXPECT_EQ(Exchange(Erase(0x100, 2)), Ack(kUnitDone));
  EXPECT_THAT(unit_.Flash(0x100, 2), ElementsAre(0xFF, 0xFF));
}

TEST_F(UnitOnItsOwn, RefusesABadChecksumAndRegionsOutsideTheFlash) {
  auto bad = Write(0x10, {0x00});
  bad[bad.size() - 3] ^= 0x01;  // a checksum byte
  EXPECT_EQ(Exchange(bad), Ack(kUnitBadChecksum));
  EXPECT_THAT(unit_.Flash(0x10, 1), ElementsAre(0xFF));
  EXPECT_EQ(Exchange(Write(kFlashSize - 1, {0x00, 0x00})), Ack(kUnitOutOfRange));
  EXPECT_EQ(Exchange(Erase(kFlashSize, 1)), Ack(kUnitOutOfRange));
}

TEST_F(UnitOnItsOwn, AnswersReadsFromItsFlash) {
  Exchange(Write(0x22FFC, {0x31, 0x2E, 0x30, 0x30}));
  std::vector<std::uint8_t> request(protocol::kReadRequestSize);
  protocol::BuildReadRequest(request.data(), 0x6E, 0x22FFC, 4);
  // A reply worked out by hand for these four bytes.
  EXPECT_EQ(Exchange(request),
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
  for (const ReadCase& c : {ReadCase{kFlashSize - 1, 1, true}, ReadCase{kFlashSize, 0, true},
                            ReadCase{kFlashSize, 1, false}, ReadCase{kFlashSize + 1, 0, false}}) {
    std::vector<std::uint8_t> request(protocol::kReadRequestSize);
    protocol::BuildReadRequest(request.data(), 0x6E, c.address, c.length);
    const auto answer = Exchange(request);
    if (c.inFlash) {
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

TEST_P(FaultRuleParsing, AcceptsOnlyWellFormedRules) {
  EXPECT_EQ(ParseFaultRule(GetParam().text).has_value(), GetParam().valid) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FaultRuleParsing,
    ::testing::Values(RuleCase{"write:3:drop", true}, RuleCase{"erase:1-6:error=3", true},
                      RuleCase{"read:1:corrupt", true}, RuleCase{"finish:2:delay=50", true},
                      RuleCase{"write:1:corrupt", false}, RuleCase{"write:0:drop", false},
                      RuleCase{"write:5-2:drop", false}, RuleCase{"flash:1:drop", false},
                      RuleCase{"write:1:error=255", true}, RuleCase{"write:1:error=256", false},
                      RuleCase{"read:1:nodata", true}, RuleCase{"write:1:nodata", false},
                      RuleCase{"enter:1:duplicate", true},
                      RuleCase{"write:2:error=3,delay=450", true},
                      RuleCase{"write:2:drop,delay=450", false},
                      RuleCase{"write:2:error=3,delay=", false}, RuleCase{"write:1", false},
                      RuleCase{"write:x:drop", false}, RuleCase{"write:1:explode", false}));

TEST(FaultRuleParsing, KeepsTheRangeAndTheAction) {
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
  std::vector<std::string> args = {"--identity", "6E000100", "--preload", "--identity", "6E00"};
  std::size_t i = 0;
  ASSERT_TRUE(ParseUnitOption(args, i, options, error));
  EXPECT_EQ(options.identity, (protocol::Identity{0x6E, 0x00, 0x01, 0x00}));
  ASSERT_TRUE(ParseUnitOption(args, i, options, error));
  EXPECT_TRUE(options.preload);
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
  EXPECT_EQ(i, GetParam().valid ? args.size() : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ServiceTimeParsing,
    ::testing::Values(ServiceTimeCase{"write=3", true}, ServiceTimeCase{"erase=0", true},
                      ServiceTimeCase{"identity=60000", true}, ServiceTimeCase{"realistic", true},
                      ServiceTimeCase{"write", false}, ServiceTimeCase{"write=", false},
                      ServiceTimeCase{"=3", false}, ServiceTimeCase{"write=-1", false},
                      ServiceTimeCase{"write=+3", false}, ServiceTimeCase{"write=3ms", false},
                      ServiceTimeCase{"write=1.5", false}, ServiceTimeCase{"flash=3", false},
                      ServiceTimeCase{"write=99999999999", false},
                      ServiceTimeCase{"write=3,erase=4", false},
                      ServiceTimeCase{"Realistic", false}, ServiceTimeCase{"realistic=1", false},
                      ServiceTimeCase{"", false}));

TEST(ServiceTimeParsing, EachValueSetsItsOwnKindAndTheLastOneWins) {
  const std::vector<std::string> args = {"--service-time", "realistic",      "--service-time",
                                         "write=3",        "--service-time", "erase=40",
                                         "--service-time", "write=5",        "--service-time"};
  UnitOptions options;
  std::string error;
  std::size_t i = 0;
  while (ParseUnitOption(args, i, options, error)) {
  }
  EXPECT_EQ(i, args.size() - 1);
  EXPECT_FALSE(error.empty()) << "a last --service-time without a value";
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
    VirtualUnit unit(std::move(options), [this](std::span<const std::uint8_t> m) {
      answers_.push_back({Clock::now(), Message(m.begin(), m.end())});
    });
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

TEST_F(UnitThatTakesTime, AnswersInArrivalOrderAfterTheWorkOfEveryCommandBefore) {
  UnitOptions options;
  options.serviceTime[CommandKind::kErase] = 30ms;
  options.serviceTime[CommandKind::kWrite] = 10ms;
  options.serviceTime[CommandKind::kFinish] = 20ms;
  auto badChecksum = Write(0x10, {0x00});
  badChecksum[badChecksum.size() - 3] ^= 0x01;
  Message identityRequest(protocol::kIdentityRequest.begin(), protocol::kIdentityRequest.end());
  const auto arrival = Serve(options, {Erase(0x2000, 0x1000), badChecksum, identityRequest,
                                       Write(0x2000, {0x00}), Finish()});

  // A refused write takes its time too; an identity request takes none.
  Message identityReply(protocol::kIdentityReplySize);
  protocol::BuildUnitIdentityReply(identityReply.data(), kDefaultUnitIdentity);
  EXPECT_EQ(AnswerBytes(), (std::vector<Message>{Ack(kUnitDone), Ack(kUnitBadChecksum),
                                                 identityReply, Ack(kUnitDone), Ack(kUnitDone)}));
  // One command at a time: each answer waits for the work queued before it.
  const std::vector<std::chrono::milliseconds> workDone = {30ms, 40ms, 40ms, 50ms, 70ms};
  ASSERT_EQ(answers_.size(), workDone.size());
  for (std::size_t i = 0; i < workDone.size(); ++i) {
    EXPECT_GE(answers_[i].sent - arrival, workDone[i]) << "answer " << i;
  }
}

TEST_F(UnitThatTakesTime, FlashTimesAddTheFlashsWorkToTheServiceTime) {
  UnitOptions options;
  options.flashTimes = true;
  options.serviceTime[CommandKind::kWrite] = 2ms;
  // One 64 KiB block erased, then one 256-byte page programmed.
  const auto arrival = Serve(options, {Erase(0x10000, 0x10000), Write(0x10000, {0x00})});

  EXPECT_EQ(AnswerBytes(), (std::vector<Message>{Ack(kUnitDone), Ack(kUnitDone)}));
  ASSERT_EQ(answers_.size(), 2u);
  EXPECT_GE(answers_[0].sent - arrival, 150ms);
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

TEST_P(TypicalFlashTimes, CountWholeSectorsBlocksAndPages) {
  EXPECT_EQ(TypicalEraseTime(GetParam().address, GetParam().length), GetParam().erase);
  EXPECT_EQ(TypicalProgramTime(GetParam().address, GetParam().length), GetParam().program);
}

// Sector erase 45 ms, 32 KiB block 120 ms, 64 KiB block 150 ms, page 0.4 ms.
INSTANTIATE_TEST_SUITE_P(
    Regions, TypicalFlashTimes,
    ::testing::Values(FlashTimeCase{"Nothing", 0x1000, 0, 0ms, 0ms},
                      FlashTimeCase{"InsideOneSectorAndPage", 0x100, 2, 45ms, 400us},
                      FlashTimeCase{"AcrossTwoSectorsAndPages", 0xFFF, 2, 90ms, 800us},
                      FlashTimeCase{"OneChunk", 0x2000, 0x1000, 45ms, 6400us},
                      FlashTimeCase{"AlignedBlock", 0x10000, 0x10000, 150ms, 102400us},
                      FlashTimeCase{"BlockOffItsBoundary", 0x8000, 0x10000, 240ms, 102400us},
                      // Five sectors, a 32 KiB block and a 64 KiB block.
                      FlashTimeCase{"RegionOfImage133", 0x23000, 0x1D000, 495ms, 185600us},
                      FlashTimeCase{"EndOfTheFlash", 0x7FF000, 0x1000, 45ms, 6400us}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UnitOptionParsing, TakesOnlySevenBitIdentityBytes) {
  // The unit sends its identity inside SysEx, where a byte from 0x80 up is a status byte.
  for (const auto& [text, valid] :
       {std::pair{"7F7F7F7F", true}, std::pair{"80000000", false}, std::pair{"6E0002FF", false}}) {
    UnitOptions options;
    std::string error;
    const std::vector<std::string> args = {"--identity", text};
    std::size_t i = 0;
    EXPECT_EQ(ParseUnitOption(args, i, options, error), valid) << text;
    EXPECT_EQ(error.empty(), valid) << text;
  }
}

}  // namespace
}  // namespace vessa::unit
