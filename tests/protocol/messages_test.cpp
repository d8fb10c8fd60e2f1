/*
 * Checks the exact bytes SysExSender writes for each command, and the read reply that
 * BuildReadReply lays out, through a RecordingOutput that keeps every sent message and can be set
 * to refuse sends. Write and erase commands take their model byte as an argument. Read requests,
 * acknowledgements and the update commands take it from the identity adopted with AdoptIdentity,
 * so AdoptModel6E must run before any call expected to carry 0x6E.
 */
#include "protocol/messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "protocol/sysex_sender.h"
#include "tests/support/recording_output.h"

namespace vessa::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;
using vessa::testing::RecordingOutput;

class SysExSenderTest : public ::testing::Test {
 protected:
  RecordingOutput output;
  SysExSender sender{output};

  void AdoptModel6E() { sender.AdoptIdentity({0x6E, 0x00, 0x02, 0x00}); }
};

TEST_F(SysExSenderTest, WriteCommandForOneByte) {
  const std::uint8_t data[] = {0xA5};
  EXPECT_EQ(sender.SendWriteCommand(0x6E, data, 0x23000, 1), kSent);
  ASSERT_EQ(output.sent.size(), 1u);
  // After the header comes the address 0x23000 as five seven-bit groups, 00 60 08 00 00, then the
  // length 1 as 01 00, then 0xA5 packed as 40 25, and five more seven-bit bytes before F7.
  const Bytes expected = {0xF0, 0x52, 0x00, 0x6E, 0x02, 0x00, 0x60, 0x08, 0x00, 0x00,
                          0x01, 0x00, 0x40, 0x25, 0x15, 0x0E, 0x05, 0x5A, 0x08, 0xF7};
  EXPECT_EQ(output.sent[0], expected);
}

TEST_F(SysExSenderTest, WriteCommandForAFullChunk) {
  Bytes chunk(4096);
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::uint8_t>(i);
  ASSERT_EQ(sender.SendWriteCommand(0x6E, chunk.data(), 0x160000, 4096), kSent);
  ASSERT_EQ(output.sent.size(), 1u);
  const Bytes& m = output.sent[0];
  // 4700 = 5 header bytes + 5 address + 2 length + 4682 packed data + 5 trailing bytes + F7.
  ASSERT_EQ(m.size(), 4700u);
  EXPECT_EQ(m.front(), 0xF0);
  EXPECT_EQ(m.back(), 0xF7);
  for (std::size_t i = 1; i + 1 < m.size(); ++i) ASSERT_LT(m[i], 0x80) << i;
  EXPECT_EQ(DecodeTwoByteLength(&m[kWriteLengthOffset]), 4096u);
  EXPECT_EQ(DecodeSevenBitInt(&m[kWriteAddressOffset]), 0x160000u);
}

TEST_F(SysExSenderTest, WriteCommandRefusesALengthThatDoesNotFitFourteenBits) {
  Bytes chunk(16384);
  // 16384 needs a fifteenth bit, one past the largest two-byte length, so nothing is sent.
  EXPECT_EQ(sender.SendWriteCommand(0x6E, chunk.data(), 0, 16384), kNotSent);
  EXPECT_TRUE(output.sent.empty());
}

TEST_F(SysExSenderTest, ReadRequestForTheBootTag) {
  AdoptModel6E();
  ASSERT_EQ(sender.SendReadRequest(0x22FFC, 4), kSent);
  // The address 0x22FFC and the count 4 each follow as five-byte seven-bit integers: 7C 5F 08 00
  // 00 and 04 00 00 00 00.
  const Bytes expected = {0xF0, 0x52, 0x00, 0x6E, 0x60, 0x30, 0x7C, 0x5F, 0x08,
                          0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0xF7};
  ASSERT_EQ(output.sent.size(), 1u);
  EXPECT_EQ(output.sent[0], expected);
}

TEST_F(SysExSenderTest, EraseCommand) {
  ASSERT_EQ(sender.SendEraseCommand(0x6E, 0xDF000, 0x1000), kSent);
  // Both values are five-byte seven-bit integers: 0xDF000 is 00 60 37 00 00 and the size 0x1000 is
  // 00 20 00 00 00.
  const Bytes expected = {0xF0, 0x52, 0x00, 0x6E, 0x0A, 0x00, 0x60, 0x37,
                          0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0xF7};
  ASSERT_EQ(output.sent.size(), 1u);
  EXPECT_EQ(output.sent[0], expected);
}

TEST_F(SysExSenderTest, AcknowledgementsCarryTheModelByte) {
  ASSERT_EQ(sender.SendAck(1), kSent);  // before any identity: model byte 0
  AdoptModel6E();
  ASSERT_EQ(sender.SendAck(1), kSent);
  ASSERT_EQ(sender.SendAck(), kSent);
  const std::vector<Bytes> expected = {
      {0xF0, 0x52, 0x00, 0x00, 0x00, 0x01, 0xF7},
      {0xF0, 0x52, 0x00, 0x6E, 0x00, 0x01, 0xF7},
      {0xF0, 0x52, 0x00, 0x6E, 0x00, 0x00, 0xF7},
  };
  EXPECT_EQ(output.sent, expected);
}

TEST_F(SysExSenderTest, FixedCommands) {
  AdoptModel6E();
  ASSERT_EQ(sender.SendIdentityRequest(), kSent);
  ASSERT_EQ(sender.SendEnterUpdate(), kSent);
  ASSERT_EQ(sender.SendFinish(), kSent);
  const std::vector<Bytes> expected = {
      {0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7},
      {0xF0, 0x52, 0x00, 0x6E, 0x01, 0xF7},
      {0xF0, 0x52, 0x00, 0x6E, 0x04, 0xF7},
  };
  EXPECT_EQ(output.sent, expected);
}

TEST_F(SysExSenderTest, HostIdentityReplyBeforeAndAfterAModelCheck) {
  ASSERT_EQ(sender.SendHostIdentityReply(), kSent);
  AdoptModel6E();
  ASSERT_EQ(sender.SendHostIdentityReply(), kSent);  // adopting alone does not publish
  sender.PublishHostIdentity();
  ASSERT_EQ(sender.SendHostIdentityReply(), kSent);
  const Bytes before = {0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, 0x00, 0x00,
                        0x00, 0x00, 0x31, 0x30, 0x30, 0x30, 0xF7};
  Bytes after = before;
  // Publishing copies the adopted identity into the reply: its first byte 0x6E lands at index 6
  // and its third, 0x02, at index 8.
  after[6] = 0x6E;
  after[8] = 0x02;
  ASSERT_EQ(output.sent.size(), 3u);
  EXPECT_EQ(output.sent[0], before);
  EXPECT_EQ(output.sent[1], before);
  EXPECT_EQ(output.sent[2], after);
}

TEST_F(SysExSenderTest, FailedSendIsReported) {
  output.accept = false;
  EXPECT_EQ(sender.SendIdentityRequest(), kNotSent);
  EXPECT_EQ(sender.SendAck(), kNotSent);
}

TEST(UnitMessagesTest, ReadReplyMatchesTheWireExample) {
  const std::uint8_t tag[] = {0x31, 0x2E, 0x30, 0x30};
  Bytes out(ReadReplySize(4));
  // The four tag bytes sit at indices 12 to 15, followed by five seven-bit CRC bytes and F7; the
  // dispatcher tests alter indices 16 and 20 of this same message.
  ASSERT_EQ(BuildReadReply(out.data(), 0x6E, tag, 4), 22u);
  const Bytes expected = {0xF0, 0x52, 0x00, 0x6E, 0x60, 0x04, 0x30, 0x00, 0x00, 0x04, 0x00,
                          0x00, 0x31, 0x2E, 0x30, 0x30, 0x12, 0x25, 0x03, 0x6B, 0x05, 0xF7};
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace vessa::protocol
