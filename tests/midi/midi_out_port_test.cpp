/*
 * Tests MidiOutPort over FakeDriver, which records each driver call as a line in a log that tests
 * take and compare. The fixture gives the port kShortLimit as its send limit, and OpenPort empties
 * the log so each test sees only the calls its own steps make. The tests cover reopening on the
 * same or another index, what Close reports, how each send outcome shows in the return value and
 * header flags, and a Close that races a send on another thread.
 */
#include "midi/midi_out_port.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "tests/midi/fake_driver.h"
#include "tests/support/case_name.h"

namespace vessa::midi {
namespace {

using ::testing::ElementsAre;
using testing::FakeDriver;
using ::testing::IsEmpty;
using testing::SendBehaviour;

// Send limit handed to the port; it shows in the log as "limit 20" and keeps the NeverCompletes
// case short.
constexpr std::chrono::milliseconds kShortLimit{20};
// Flags a header starts with, so a test can tell whether the port wrote to them.
constexpr std::uint32_t kUntouched = 0xA5;

// A six-byte SysEx whose header points at its own bytes, which is why "send 6" shows in the log.
// Because header.data points into this object, each test uses a Message where it was built.
struct Message {
  std::vector<std::uint8_t> bytes{0xF0, 0x01, 0x02, 0x03, 0x04, 0xF7};
  MidiHeader header;

  Message() {
    header.data = bytes.data();
    header.bufferLength = static_cast<std::uint32_t>(bytes.size());
    header.flags.store(kUntouched);
  }
};

class MidiOutPortTest : public ::testing::Test {
 protected:
  void OpenPort(std::uint32_t index = 0) {
    ASSERT_EQ(port.Open(index), 1);
    driver.log->Take();
  }

  FakeDriver driver;
  MidiOutPort port{driver, kShortLimit};
};

TEST_F(MidiOutPortTest, OpenSameIndexKeepsTheDevice) {
  OpenPort(1);
  EXPECT_EQ(port.Open(1), 1);
  EXPECT_THAT(driver.log->Take(), IsEmpty());
}

// Switching index closes device 0 before device 1 is opened.
TEST_F(MidiOutPortTest, OpenAnotherIndexClosesTheOldDeviceFirst) {
  OpenPort(0);
  EXPECT_EQ(port.Open(1), 1);
  EXPECT_THAT(driver.log->Take(), ElementsAre("close 0", "open 1"));
}

TEST_F(MidiOutPortTest, FailedOpenLeavesThePortClosed) {
  driver.refuseOpen = true;
  EXPECT_EQ(port.Open(0), 0);
  EXPECT_EQ(port.Close(), 0);
}

TEST_F(MidiOutPortTest, CloseReportsWhetherADeviceWasHeld) {
  EXPECT_EQ(port.Close(), 0);
  EXPECT_THAT(driver.log->Take(), IsEmpty());

  // Even when the driver's close fails, the port counts the device as given up: Close reports 1
  // once, then 0, and the driver sees one close.
  driver.outputCloseFails = true;
  OpenPort();
  EXPECT_EQ(port.Close(), 1);  // the device is given up even so
  EXPECT_EQ(port.Close(), 0);
  EXPECT_THAT(driver.log->Take(), ElementsAre("close 0"));
}

TEST_F(MidiOutPortTest, SendOnAClosedPortLeavesTheHeaderAlone) {
  Message message;
  EXPECT_EQ(port.SendLongMessage(&message.header), 0);
  EXPECT_EQ(message.header.flags.load(), kUntouched);
  EXPECT_THAT(driver.log->Take(), IsEmpty());
}

// Expected return value and header flags for each driver outcome; only a completed send sets
// kHeaderDone.
struct SendCase {
  const char* name;
  SendBehaviour behaviour;
  int result;
  std::uint32_t flags;
};

class MidiOutPortSend : public MidiOutPortTest, public ::testing::WithParamInterface<SendCase> {};

// The limit reaches the driver unchanged, and a send it does not finish
// within that limit is a failure rather than a wait for ever.
TEST_P(MidiOutPortSend, ReportsTheDriversOutcome) {
  driver.sendBehaviour = GetParam().behaviour;
  OpenPort();
  Message message;
  EXPECT_EQ(port.SendLongMessage(&message.header), GetParam().result);
  EXPECT_EQ(message.header.flags.load(), GetParam().flags);
  // The log reads the same in all three cases, so the outcome reaches the caller only through the
  // result and the flags.
  EXPECT_THAT(driver.log->Take(), ElementsAre("send 6 limit 20", "send done"));
  EXPECT_THAT(driver.output->Sent(), ElementsAre(message.bytes));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, MidiOutPortSend,
                         ::testing::Values(SendCase{.name = "Completes",
                                                    .behaviour = SendBehaviour::kCompletes,
                                                    .result = 1,
                                                    .flags = kHeaderDone},
                                           SendCase{.name = "Fails",
                                                    .behaviour = SendBehaviour::kFails,
                                                    .result = 0,
                                                    .flags = 0},
                                           SendCase{.name = "NeverCompletes",
                                                    .behaviour = SendBehaviour::kNeverCompletes,
                                                    .result = 0,
                                                    .flags = 0}),
                         vessa::testing::NameOfCase());

// The close must not pull the connection from under a send that is still
// going; it goes through once the send has finished.
TEST_F(MidiOutPortTest, CloseWaitsForASendInProgress) {
  driver.sendBehaviour = SendBehaviour::kWaitsForRelease;
  OpenPort();
  Message message;
  int sendResult = -1;
  // The sender blocks inside the fake's send until Release; WaitUntilInSend makes sure it is there
  // before the closer starts.
  std::thread sender([&] { sendResult = port.SendLongMessage(&message.header); });
  driver.output->WaitUntilInSend();

  int closeResult = -1;
  std::thread closer([&] { closeResult = port.Close(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let a wrong Close get ahead
  driver.output->Release();
  sender.join();
  closer.join();

  EXPECT_EQ(sendResult, 1);
  EXPECT_EQ(closeResult, 1);
  // "close 0" coming after "send done" shows that Close waited for the send rather than running
  // while it was in progress.
  EXPECT_THAT(driver.log->Take(), ElementsAre("send 6 limit 20", "send done", "close 0"));
}

TEST_F(MidiOutPortTest, NamesAndCountComeFromTheDriver) {
  driver.names = {"ORVANE Vessa Series", "USB Audio Device (2)"};
  EXPECT_EQ(port.GetDeviceCount(), 2u);
  EXPECT_EQ(port.GetDeviceName(1), "USB Audio Device (2)");
}

}  // namespace
}  // namespace vessa::midi
