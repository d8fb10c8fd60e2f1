// The virtual unit on its own: flash rules and fault-rule parsing.
#include "engine/virtual_unit/virtual_unit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "protocol/messages.h"

namespace vessa::engine::unit {
namespace {

using ::testing::ElementsAre;

// Drives a VirtualUnit directly: every answer the unit sends arrives through the constructor's
// callback and is stored in answers_, and Exchange returns the last one.
class UnitOnItsOwn : public ::testing::Test {
 protected:
  // Clears earlier answers first, so the result belongs to this message alone; when the unit sends
  // nothing (for example a dropped command) the result is an empty vector rather than a stale
  // answer.
  std::vector<std::uint8_t> Exchange(const std::vector<std::uint8_t>& message) {
    answers_.clear();
    unit_.Receive(message);
    return answers_.empty() ? std::vector<std::uint8_t>{} : answers_.back();
  }
  // Only builds the message; nothing reaches the unit until it goes through Exchange. The buffer
  // is sized with WriteCommandSize first because BuildWriteCommand fills it through a raw pointer.
  std::vector<std::uint8_t> Write(std::uint32_t address, std::vector<std::uint8_t> data) {
    std::vector<std::uint8_t> m(
        protocol::WriteCommandSize(static_cast<std::uint32_t>(data.size())));
    protocol::BuildWriteCommand(m.data(), 0x6E, data.data(), address,
                                static_cast<std::uint32_t>(data.size()));
    return m;
  }
  // An erase command has a fixed size, kEraseSize, whatever the range it names.
  std::vector<std::uint8_t> Erase(std::uint32_t address, std::uint32_t length) {
    std::vector<std::uint8_t> m(protocol::kEraseSize);
    protocol::BuildEraseCommand(m.data(), 0x6E, address, length);
    return m;
  }
  // The whole seven-byte acknowledgement with the result code as its sixth byte; tests compare
  // complete answers against it, so any other byte differing fails too.
  static std::vector<std::uint8_t> Ack(std::uint8_t result) {
    return {0xF0, 0x52, 0x00, 0x6E, 0x00, result, 0xF7};
  }

  // Declared before unit_, so it is constructed before the unit that holds a callback writing into
  // it.
  std::vector<std::vector<std::uint8_t>> answers_;
  VirtualUnit unit_{UnitOptions{}, [this](std::span<const std::uint8_t> m) {
                      answers_.emplace_back(m.begin(), m.end());
                    }};
};

// Flash starts erased at 0xFF, so writing 0xF0 0x0F only clears bits and is accepted; the erase
// then brings both bytes back to 0xFF.
TEST_F(UnitOnItsOwn, WritesOnlyClearBits) {
  EXPECT_EQ(Exchange(Write(0x100, {0xF0, 0x0F})), Ack(kUnitDone));
  // Setting a bit that is clear needs an erase: refused, flash unchanged.
  EXPECT_EQ(Exchange(Write(0x100, {0xFF, 0x0F})), Ack(kUnitNeedsErase));
  EXPECT_THAT(unit_.Flash(0x100, 2), ElementsAre(0xF0, 0x0F));
  EXPECT_EQ(Exchange(Erase(0x100, 2)), Ack(kUnitDone));
  EXPECT_THAT(unit_.Flash(0x100, 2), ElementsAre(0xFF, 0xFF));
}

// Two bytes at kFlashSize - 1 run one byte past the end and are refused as a whole; an erase
// starting at kFlashSize starts outside the flash.
TEST_F(UnitOnItsOwn, RefusesABadChecksumAndRegionsOutsideTheFlash) {
  auto bad = Write(0x10, {0x00});
  bad[bad.size() - 3] ^= 0x01;  // a checksum byte
  EXPECT_EQ(Exchange(bad), Ack(kUnitBadChecksum));
  // The refused write leaves the erased value in place.
  EXPECT_THAT(unit_.Flash(0x10, 1), ElementsAre(0xFF));
  EXPECT_EQ(Exchange(Write(kFlashSize - 1, {0x00, 0x00})), Ack(kUnitOutOfRange));
  EXPECT_EQ(Exchange(Erase(kFlashSize, 1)), Ack(kUnitOutOfRange));
}

// The write and the read use the same address and length, so the reply must carry back exactly the
// four written bytes.
TEST_F(UnitOnItsOwn, AnswersReadsFromItsFlash) {
  Exchange(Write(0x22FFC, {0x31, 0x2E, 0x30, 0x30}));
  std::vector<std::uint8_t> request(protocol::kReadRequestSize);
  protocol::BuildReadRequest(request.data(), 0x6E, 0x22FFC, 4);
  // A reply worked out by hand for these four bytes.
  EXPECT_EQ(Exchange(request),
            (std::vector<std::uint8_t>{0xF0, 0x52, 0x00, 0x6E, 0x60, 0x04, 0x30, 0x00,
                                       0x00, 0x04, 0x00, 0x00, 0x31, 0x2E, 0x30, 0x30,
                                       0x12, 0x25, 0x03, 0x6B, 0x05, 0xF7}));
}

// The cases set the bound: an address up to kFlashSize is accepted when address plus length stays
// within the flash, so a zero-length read exactly at the end is answered, while any read from
// kFlashSize + 1 is refused.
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
    // Only the size is checked, since the data read depends on the flash contents.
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

// Only whether parsing succeeds is checked here; the parsed fields are checked in
// KeepsTheRangeAndTheAction.
TEST_P(FaultRuleParsing, AcceptsOnlyWellFormedRules) {
  EXPECT_EQ(ParseFaultRule(GetParam().text).has_value(), GetParam().valid) << GetParam().text;
}

// The refused rules show the format: a count of 0, a range whose end is below its start, an
// unknown command kind, an error code of 200, a missing action, a non-numeric count and an unknown
// action are all rejected, and corrupt is accepted for a read but not for a write.
INSTANTIATE_TEST_SUITE_P(
    Rules, FaultRuleParsing,
    ::testing::Values(RuleCase{"write:3:drop", true}, RuleCase{"erase:1-6:error=3", true},
                      RuleCase{"read:1:corrupt", true}, RuleCase{"finish:2:delay=50", true},
                      RuleCase{"write:1:corrupt", false}, RuleCase{"write:0:drop", false},
                      RuleCase{"write:5-2:drop", false}, RuleCase{"flash:1:drop", false},
                      RuleCase{"write:1:error=200", false}, RuleCase{"write:1", false},
                      RuleCase{"write:x:drop", false}, RuleCase{"write:1:explode", false}));

// Both ends of the range are kept as written, and the error code comes from the text after '='.
TEST(FaultRuleParsing, KeepsTheRangeAndTheAction) {
  const auto rule = *ParseFaultRule("erase:2-7:error=11");
  EXPECT_EQ(rule.kind, CommandKind::kErase);
  EXPECT_EQ(rule.first, 2u);
  EXPECT_EQ(rule.last, 7u);
  EXPECT_EQ(rule.action, FaultAction::kError);
  EXPECT_EQ(rule.code, 11);
}

// ParseUnitOption reads the option at index i and advances i past it and any value, so successive
// calls walk the list: the identity takes a value, --preload takes none, and the third call fails
// because "6E00" gives only two of the four identity bytes.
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

// Each case gets fresh options, error and index, so one case's result cannot leak into the next.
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
}  // namespace vessa::engine::unit
