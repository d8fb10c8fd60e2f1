#include "midi/midi_in_port.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "tests/midi/fake_driver.h"
#include "tests/support/case_name.h"
#include "tests/support/sysex.h"

namespace vessa::midi {
namespace {

using ::testing::ElementsAre;
using testing::FakeDriver;
using testing::InputFailures;
using ::testing::IsEmpty;
using vessa::testing::SysEx;

std::vector<std::uint8_t> Copy(std::span<const std::uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

std::vector<std::vector<std::uint8_t>> Drain(MidiInPort& port) {
  std::vector<std::vector<std::uint8_t>> messages;
  for (auto front = port.FrontMessage(); front.data() != nullptr; front = port.FrontMessage()) {
    messages.push_back(Copy(front));
    port.PopMessage();
  }
  return messages;
}

class MidiInPortTest : public ::testing::Test {
 protected:
  void OpenPort() {
    ASSERT_EQ(port.Open(), 1);
    driver.log->Take();
  }

  FakeDriver driver;
  MidiInPort port{driver};
};

TEST_F(MidiInPortTest, OpenOpensTheListedDeviceAndStarts) {
  port.DeviceIndex = 1;
  EXPECT_EQ(port.Open(), 1);
  EXPECT_THAT(driver.log->Take(), ElementsAre("open 1", "start"));
}

TEST_F(MidiInPortTest, OpenOnAnOpenPortMakesNoDriverCall) {
  OpenPort();
  EXPECT_EQ(port.Open(), 1);
  EXPECT_THAT(driver.log->Take(), IsEmpty());
}

TEST_F(MidiInPortTest, CloseWhenClosedMakesNoDriverCall) {
  port.Close();
  driver.refuseOpen = true;
  EXPECT_EQ(port.Open(), 0);
  driver.log->Take();
  port.Close();
  EXPECT_THAT(driver.log->Take(), IsEmpty());
}

TEST_F(MidiInPortTest, CloseClosesTheConnectionAndDestroysIt) {
  OpenPort();
  port.Close();
  EXPECT_THAT(driver.log->Take(), ElementsAre("close"));
  EXPECT_TRUE(*driver.inputDestroyed);
}

struct FailedOpenCase {
  const char* name;
  InputFailures failures;
  std::vector<std::string> calls;
};

class MidiInPortFailedOpen : public MidiInPortTest,
                             public ::testing::WithParamInterface<FailedOpenCase> {};

// A failed open closes the connection it made, so nothing stays with the
// driver, and the next open starts afresh. A connection that would not close
// is kept, not destroyed, since the driver may still deliver through it.
TEST_P(MidiInPortFailedOpen, ReleasesWhatItAcquired) {
  driver.inputFailures = GetParam().failures;
  EXPECT_EQ(port.Open(), 0);
  EXPECT_EQ(driver.log->Take(), GetParam().calls);
  EXPECT_EQ(*driver.inputDestroyed, !GetParam().failures.close);

  port.Close();
  EXPECT_THAT(driver.log->Take(), IsEmpty());

  driver.inputFailures = {};
  EXPECT_EQ(port.Open(), 1);
  EXPECT_THAT(driver.log->Take(), ElementsAre("open 0", "start"));
}

INSTANTIATE_TEST_SUITE_P(EachStep, MidiInPortFailedOpen,
                         ::testing::Values(FailedOpenCase{.name = "Start",
                                                          .failures = {.start = true},
                                                          .calls = {"open 0", "start", "close"}},
                                           FailedOpenCase{
                                               .name = "StartAndClose",
                                               .failures = {.start = true, .close = true},
                                               .calls = {"open 0", "start", "close"}}),
                         vessa::testing::NameOfCase());

TEST_F(MidiInPortTest, RefusedOpenLeavesThePortClosed) {
  driver.refuseOpen = true;
  EXPECT_EQ(port.Open(), 0);
  driver.refuseOpen = false;
  driver.log->Take();
  EXPECT_EQ(port.Open(), 1);
  EXPECT_THAT(driver.log->Take(), ElementsAre("open 0", "start"));
}

// The port lists when it is first asked to open without a count of its own;
// an index past that list opens nothing.
TEST_F(MidiInPortTest, IndexPastTheListOpensNothing) {
  port.DeviceIndex = 2;
  EXPECT_EQ(port.Open(), 0);
  EXPECT_THAT(driver.log->Take(), IsEmpty());
}

TEST_F(MidiInPortTest, EmptyDeliveryIsNotQueued) {
  OpenPort();
  driver.input->Deliver({});
  EXPECT_EQ(port.FrontMessage().data(), nullptr);
}

TEST_F(MidiInPortTest, MessagesComeOutInOrderOfArrivalEachOnItsOwn) {
  OpenPort();
  const auto first = SysEx(6, 1), second = SysEx(7, 2), third = SysEx(20, 3);
  for (const auto& message : {first, second, third}) driver.input->Deliver(message);

  // Looking twice without popping gives the same message.
  EXPECT_EQ(Copy(port.FrontMessage()), first);
  EXPECT_THAT(Drain(port), ElementsAre(first, second, third));

  port.PopMessage();  // on an empty queue: nothing happens
  EXPECT_EQ(port.FrontMessage().data(), nullptr);
  EXPECT_EQ(port.FrontMessage().size(), 0u);
}

// The owner is told after every delivery, once the message can be taken,
// and a message taken from storage a longer one left behind is exactly its
// own bytes.
TEST(MidiInPortArrival, IsToldOncePerDeliveryAfterTheMessageIsQueued) {
  FakeDriver driver;
  int notices = 0;
  std::vector<std::vector<std::uint8_t>> taken;
  MidiInPort port(driver, [&] {
    ++notices;
    for (const auto& message : Drain(port)) taken.push_back(message);
  });
  ASSERT_EQ(port.Open(), 1);
  const auto longer = SysEx(20, 1), shorter = SysEx(6, 2), split = SysEx(8193, 3);
  for (const auto& message : {longer, shorter, split}) driver.input->Deliver(message);

  EXPECT_EQ(notices, 3);
  ASSERT_EQ(taken.size(), 4u);
  EXPECT_EQ(taken[0], longer);
  EXPECT_EQ(taken[1], shorter);
  EXPECT_EQ(taken[2].size() + taken[3].size(), split.size());
  EXPECT_EQ(taken[3], std::vector<std::uint8_t>{0xF7});
}

struct SizeCase {
  std::size_t length;
  std::vector<std::size_t> pieces;
};

class MidiInPortSizes : public MidiInPortTest, public ::testing::WithParamInterface<SizeCase> {};

// Longer than the receive buffer is queued as buffer-sized pieces; the port
// never joins them.
TEST_P(MidiInPortSizes, QueuesExactlyTheDeliveredBytes) {
  OpenPort();
  std::vector<std::uint8_t> message(GetParam().length);
  std::iota(message.begin(), message.end(), std::uint8_t{0});
  driver.input->Deliver(message);

  const auto received = Drain(port);
  ASSERT_EQ(received.size(), GetParam().pieces.size());
  std::size_t offset = 0;
  for (std::size_t i = 0; i < received.size(); ++i) {
    ASSERT_EQ(received[i].size(), GetParam().pieces[i]);
    EXPECT_TRUE(std::equal(received[i].begin(), received[i].end(),
                           message.begin() + static_cast<std::ptrdiff_t>(offset)));
    offset += received[i].size();
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, MidiInPortSizes,
                         ::testing::Values(SizeCase{.length = 6, .pieces = {6}},
                                           SizeCase{.length = 8192, .pieces = {8192}},
                                           SizeCase{.length = 8193, .pieces = {8192, 1}},
                                           SizeCase{.length = 20000,
                                                    .pieces = {8192, 8192, 3616}}));

TEST_F(MidiInPortTest, QueueOutlivesCloseAndReopen) {
  OpenPort();
  const auto message = SysEx(6);
  driver.input->Deliver(message);
  port.Close();
  EXPECT_EQ(Copy(port.FrontMessage()), message);
  ASSERT_EQ(port.Open(), 1);
  EXPECT_THAT(Drain(port), ElementsAre(message));
}

// When the driver's close fails it may still call the port's handler: the
// port must keep the connection, and itself, alive until the connection is
// gone (the fake delivers when destroyed with the port, which a sanitizer
// catches if the port has already let go of its queue).
TEST_F(MidiInPortTest, FailedCloseKeepsTheConnectionTheDriverMayStillUse) {
  driver.inputFailures = {.close = true};
  OpenPort();
  const std::shared_ptr<bool> stuckDestroyed = driver.inputDestroyed;
  port.Close();
  EXPECT_THAT(driver.log->Take(), ElementsAre("close"));

  driver.inputFailures = {};
  ASSERT_EQ(port.Open(), 1);
  EXPECT_FALSE(*stuckDestroyed);
}

// What a stuck connection still delivers is not queued, and the connection
// that replaced it goes on as usual.
TEST_F(MidiInPortTest, FailedCloseIgnoresLaterDataFromTheStuckConnection) {
  driver.inputFailures = {.close = true};
  OpenPort();
  testing::FakeInput* stuck = driver.input;
  port.Close();
  driver.inputFailures = {};
  ASSERT_EQ(port.Open(), 1);
  driver.log->Take();

  stuck->Deliver(SysEx(8192));
  EXPECT_EQ(port.FrontMessage().data(), nullptr);
  const auto message = SysEx(6);
  driver.input->Deliver(message);
  EXPECT_THAT(Drain(port), ElementsAre(message));
  EXPECT_THAT(driver.log->Take(), IsEmpty());
}

TEST_F(MidiInPortTest, NamesAndCountComeFromTheDriver) {
  EXPECT_EQ(port.GetDeviceCount(), 2u);
  EXPECT_EQ(port.GetDeviceName(1), "Port B");
  EXPECT_EQ(port.GetDeviceName(2), "");
}

}  // namespace
}  // namespace vessa::midi
