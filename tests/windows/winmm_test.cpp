// The WinMM backend against a stand-in driver (the table in midi/winmm/api.h),
// and the system's own WinMM, which lists no device under Wine here.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <numeric>
#include <thread>

#include "engine/port_preselection.h"
#include "midi/midi_in_port.h"
#include "midi/winmm/driver.h"
#include "midi/winmm/input.h"
#include "midi/winmm/output.h"
#include "tests/support/message_inbox.h"
#include "tests/windows/fake_winmm.h"

namespace vessa::midi::winmm {
namespace {

using namespace std::chrono_literals;
using testing::FakeWinmm;
using vessa::testing::MessageInbox;
using Bytes = std::vector<std::uint8_t>;

Bytes SysEx(std::size_t size, std::uint8_t seed = 0) {
  Bytes message(size);
  std::iota(message.begin(), message.end(), seed);
  for (auto& byte : message) byte &= 0x7F;
  message.front() = 0xF0;
  message.back() = 0xF7;
  return message;
}

Bytes Joined(const std::vector<Bytes>& pieces) {
  Bytes all;
  for (const Bytes& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
  return all;
}

// Lets a test hold the port's handler, as a slow reader would.
class Gate {
 public:
  void Close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  // Called by the handler: says it is held, then waits until opened.
  void PassThrough() {
    std::unique_lock lock(mutex_);
    held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  bool WaitUntilHeld() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [this] { return held_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  bool held_ = false;
};

class WinmmInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.inputs = {L"Unit"};
    input_ = WinmmInput::Open(fake_, 0, [this](std::span<const std::uint8_t> message) {
      gate_.PassThrough();
      inbox_.Add(message);
    });
    ASSERT_NE(input_, nullptr);
    ASSERT_EQ(input_->Start(), Result::kOk);
  }
  void TearDown() override {
    gate_.Open();
    if (input_) {
      EXPECT_EQ(input_->Close(), Result::kOk);
    }
    EXPECT_EQ(fake_.Violations(), std::vector<std::string>{});
  }

  FakeWinmm fake_;
  Gate gate_;
  MessageInbox inbox_;
  std::unique_ptr<WinmmInput> input_;
};

TEST_F(WinmmInputTest, EveryBufferIsQueuedWithTheDriver) {
  EXPECT_EQ(fake_.QueuedBuffers(), kInputBufferCount);
}

TEST_F(WinmmInputTest, ASysExSpanningSeveralBuffersArrivesWholeInReceiveBufferPieces) {
  const Bytes message = SysEx(20000);
  ASSERT_EQ(fake_.DeviceSends(message), 0u);  // three buffers' worth
  const auto pieces = inbox_.WaitFor(3);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].size(), kReceiveBufferSize);
  EXPECT_EQ(pieces[1].size(), kReceiveBufferSize);
  EXPECT_EQ(Joined(pieces), message);
}

TEST_F(WinmmInputTest, NoMessageOfABufferSizeIsLostWhileTheReaderIsBusy) {
  // The reader holds the first message; the driver still has a buffer for
  // each of the next ones, and every buffer goes back once read.
  gate_.Close();
  ASSERT_EQ(fake_.DeviceSends(SysEx(kReceiveBufferSize, 1)), 0u);
  ASSERT_TRUE(gate_.WaitUntilHeld());
  std::vector<Bytes> sent = {SysEx(kReceiveBufferSize, 1)};
  for (std::uint8_t i = 2; i <= kInputBufferCount; ++i) {
    sent.push_back(SysEx(kReceiveBufferSize, i));
    EXPECT_EQ(fake_.DeviceSends(sent.back()), 0u) << "message " << int{i};
  }
  gate_.Open();
  EXPECT_EQ(inbox_.WaitFor(sent.size()), sent);
  // Small ones after them take a buffer each, as a device returns them.
  for (int i = 0; i < 3 * static_cast<int>(kInputBufferCount); ++i) {
    sent.push_back(SysEx(7, static_cast<std::uint8_t>(i)));
    ASSERT_EQ(fake_.DeviceSends(sent.back()), 0u) << "small message " << i;
    inbox_.WaitFor(sent.size());
  }
  EXPECT_EQ(inbox_.WaitFor(sent.size()), sent);
}

TEST_F(WinmmInputTest, CloseWhileABufferIsOutWithTheReader) {
  gate_.Close();
  ASSERT_EQ(fake_.DeviceSends(SysEx(10)), 0u);
  ASSERT_TRUE(gate_.WaitUntilHeld());
  auto closing = std::async(std::launch::async, [this] { return input_->Close(); });
  // Close waits for the handler call in progress, never past it.
  EXPECT_EQ(closing.wait_for(200ms), std::future_status::timeout);
  gate_.Open();
  EXPECT_EQ(closing.get(), Result::kOk);
  // Nothing went back to the driver after the reset, and every header was
  // unprepared before the close (the fake notes it otherwise).
  EXPECT_EQ(fake_.QueuedBuffers(), 0u);
  EXPECT_EQ(fake_.Calls("midiInUnprepareHeader"), static_cast<int>(kInputBufferCount));
  EXPECT_EQ(fake_.Calls("midiInClose"), 1);
  // Once closed the handler is never called again.
  EXPECT_EQ(fake_.DeviceSends(SysEx(10)), 10u);
  EXPECT_EQ(inbox_.WaitFor(1).size(), 1u);
  input_.reset();
}

TEST_F(WinmmInputTest, ADriverThatKeepsABufferOnResetFailsTheCloseWithoutFreeingIt) {
  fake_.keepBufferOnReset = true;
  EXPECT_EQ(input_->Close(), Result::kFailed);
  // The held buffer is neither unprepared nor the device closed under it.
  EXPECT_EQ(fake_.Calls("midiInUnprepareHeader"), 0);
  EXPECT_EQ(fake_.Calls("midiInClose"), 0);
  EXPECT_EQ(fake_.Violations(), std::vector<std::string>{});
  static_cast<void>(input_.release());  // as the port keeps a stuck connection for good
}

TEST(WinmmInput, AFailedOpenTakesNothingAndCallsNothingMore) {
  FakeWinmm fake;  // no device
  EXPECT_EQ(WinmmInput::Open(fake, 0, [](std::span<const std::uint8_t>) {}), nullptr);
  EXPECT_EQ(fake.Calls("midiInPrepareHeader"), 0);
  EXPECT_EQ(fake.Calls("midiInClose"), 0);
}

class WinmmOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.outputs = {L"Unit"};
    output_ = WinmmOutput::Open(fake_, 0);
    ASSERT_NE(output_, nullptr);
  }
  void TearDown() override { EXPECT_EQ(fake_.Violations(), std::vector<std::string>{}); }

  FakeWinmm fake_;
  std::unique_ptr<WinmmOutput> output_;
};

TEST_F(WinmmOutputTest, ASendReturnsOnceTheDriverIsDoneWithTheBuffer) {
  const Bytes message = SysEx(4700);
  EXPECT_EQ(output_->Send(message, 1s), Result::kOk);
  ASSERT_EQ(fake_.sent.size(), 1u);
  EXPECT_EQ(fake_.sent[0], message);
  EXPECT_EQ(fake_.Calls("midiOutUnprepareHeader"), 1);
}

TEST_F(WinmmOutputTest, ASendTheDriverNeverFinishesEndsAtTheLimitAndIsTakenBack) {
  fake_.finish = FakeWinmm::Finish::kNever;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(output_->Send(SysEx(7), 100ms), Result::kTimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  EXPECT_EQ(fake_.Calls("midiOutReset"), 1);
  EXPECT_EQ(fake_.Calls("midiOutUnprepareHeader"), 1);
  // The connection goes on with the next message.
  fake_.finish = FakeWinmm::Finish::kAtOnce;
  EXPECT_EQ(output_->Send(SysEx(7), 1s), Result::kOk);
}

TEST_F(WinmmOutputTest, ADriverThatKeepsTheBufferEvenOnResetEndsTheConnection) {
  fake_.finish = FakeWinmm::Finish::kNeverEvenOnReset;
  EXPECT_EQ(output_->Send(SysEx(7), 50ms), Result::kTimedOut);
  EXPECT_EQ(fake_.Calls("midiOutUnprepareHeader"), 0);
  EXPECT_EQ(output_->Send(SysEx(7), 50ms), Result::kFailed);
  EXPECT_EQ(fake_.sent.size(), 1u);
}

TEST(WinmmListing, NamesInUtf8RepeatedOnesNumberedUnreadableOnesLeftOut) {
  FakeWinmm fake;
  const std::wstring full(31, L'x');
  fake.inputs = {L"USB \u30AA\u30FC\u30C7\u30A3\u30AA \u30C7\u30D0\u30A4\u30B9",
                 L"USB Audio Device", std::nullopt, L"USB Audio Device", full + L'y'};
  const auto driver = CreateWinmmDriver(fake);
  const auto entries = driver->ListInputs();
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{std::string(engine::kPreferredPortBaseNames[0]),
                                             "USB Audio Device", "USB Audio Device (2)",
                                             std::string(31, 'x') + "y"}));
  // The Japanese name compares as on Linux.
  EXPECT_EQ(engine::PreselectPort({names[0]}, 1), 0);
  EXPECT_TRUE(driver->ListOutputs().empty());
}

TEST(WinmmListing, AKeyOpensItsDeviceOrNothingOnceAnotherStandsAtItsIndex) {
  FakeWinmm fake;
  fake.outputs = {L"Other", L"Unit"};
  const auto driver = CreateWinmmDriver(fake);
  const auto entries = driver->ListOutputs();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_NE(driver->OpenOutput(entries[1].key), nullptr);
  fake.outputs = {L"Unit"};  // "Other" unplugged: the unit is device 0 now
  EXPECT_EQ(driver->OpenOutput(entries[1].key), nullptr);
  EXPECT_EQ(driver->OpenInput(entries[1].key, [](std::span<const std::uint8_t>) {}), nullptr);
}

TEST(SystemWinmm, ListsTheSystemsDevicesNoneUnderWineHere) {
  const auto driver = CreateWinmmDriver();
  EXPECT_EQ(driver->ListInputs().size(), midiInGetNumDevs());
  EXPECT_EQ(driver->ListOutputs().size(), midiOutGetNumDevs());
  if (midiInGetNumDevs() != 0 || midiOutGetNumDevs() != 0) {
    GTEST_SKIP() << "this system has MIDI devices";
  }
  MidiInPort port(*driver);
  EXPECT_EQ(port.GetDeviceCount(), 0u);
  port.DeviceIndex = 0;
  EXPECT_EQ(port.Open(), 0);
}

}  // namespace
}  // namespace vessa::midi::winmm
