// Two processes exchange SysEx through a running JACK server: this test's
// driver connections on one side, an echo peer process on the other. The
// dummy server can lose a message now and then; a lost message is counted,
// reported and sent again, but corrupted or reordered data always fails.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <thread>

#include "midi/jack/driver.h"
#include "midi/midi_in_port.h"
#include "tests/midi/jack_test_support.h"
#include "tests/support/sysex.h"

// Declared here so posix_spawn can hand the peer process this process's environment unchanged.
extern char** environ;

namespace vessa::midi::jack {
namespace {

using testing::Bytes;
using testing::Receiver;
// Each message carries its sequence number as its seed.
using vessa::testing::SeedOf;
using vessa::testing::SysEx;

constexpr auto kSendLimit = std::chrono::seconds(2);
constexpr auto kEchoWait = std::chrono::seconds(3);
constexpr auto kPeerStartLimit = std::chrono::seconds(10);
// A message is sent at most this many times; after the last loss, RoundTrip and the 16000-byte
// test report a failure.
constexpr int kMaxAttempts = 4;

class EchoPeer {
 public:
  // The peer is told its name on the command line, so the test can find its ports by that name.
  explicit EchoPeer(const std::string& name) {
    const std::string program = VESSA_JACK_ECHO_PEER;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(name.c_str()), nullptr};
    // On a failed spawn pid_ is set to -1, so Running reports false and the destructor neither
    // signals nor waits.
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~EchoPeer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Blocks until the peer has exited and reaps it, so its ports are gone before the next test
    // starts its own peer.
    waitpid(pid_, &status, 0);
  }
  bool Running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Polls the chosen list every 20 ms for up to kPeerStartLimit, because the peer's ports appear
// some time after the spawn. It returns the first entry whose name matches exactly. The member
// pointer lets one loop serve both inputs and outputs.
std::optional<PortKey> FindByName(std::vector<PortEntry> (MidiDriver::*list)(), MidiDriver& driver,
                                  const std::string& wanted) {
  const auto deadline = std::chrono::steady_clock::now() + kPeerStartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const PortEntry& entry : (driver.*list)()) {
      if (entry.name == wanted) return entry.key;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

struct Losses {
  int lost = 0;  // sent, no echo within the wait, sent again
  int late = 0;  // the echo of an earlier, given-up attempt arrived after all
};

// The host side: sends through the driver's output and reads the echoes from
// its input, checking every byte and the order.
class Exchange {
 public:
  Exchange(OutputConnection& output, Receiver& input) : output_(output), input_(input) {}

  // Sends a message of `size` bytes until its echo comes back whole.
  void RoundTrip(std::size_t size) {
    // Sequences abandoned in this call; their echoes may still arrive and are then counted as late
    // rather than failing.
    std::vector<std::uint32_t> givenUp;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
      // Each attempt gets a fresh sequence, so an echo tells which attempt it answers.
      const std::uint32_t sequence = SendTagged(size);
      if (AwaitEcho(sequence, givenUp)) return;
      ++losses_.lost;
      std::cout << "[ lost     ] message of " << size << " bytes, sequence " << sequence
                << "; sending again\n";
      givenUp.push_back(sequence);
    }
    ADD_FAILURE() << "message of " << size << " bytes never came back";
  }

  // Sends `count` messages back to back, then checks that the echoes arrive
  // in order and whole; any that are missing are counted and sent again.
  void Burst(int count, std::size_t size) {
    std::vector<std::uint32_t> sent;
    for (int i = 0; i < count; ++i) sent.push_back(SendTagged(size));
    // Index of the oldest sent message whose echo has neither arrived nor been written off.
    std::size_t next = 0;
    while (next < sent.size()) {
      const std::optional<Bytes> echo = input_.Next(kEchoWait);
      // A silence of kEchoWait ends the reading; everything from next onward is counted as lost
      // below.
      if (!echo) break;
      const std::uint32_t sequence = SeedOf(*echo);
      ASSERT_TRUE(Matches(*echo));
      // An echo further along means the ones before it were lost. For example, with sequences 1 to
      // 5 sent and next at 0, an echo of 3 writes off 1 and 2, and next ends at 3.
      while (next < sent.size() && sent[next] != sequence) {
        ++losses_.lost;
        std::cout << "[ lost     ] burst message " << next << "\n";
        ++next;
      }
      // Reaching the end means the echo matched none of the remaining messages, for example an
      // earlier message echoed after a later one.
      ASSERT_LT(next, sent.size()) << "echo out of order, sequence " << sequence;
      ++next;
    }
    for (; next < sent.size(); ++next) {
      ++losses_.lost;
      std::cout << "[ lost     ] burst message " << next << " (tail)\n";
    }
    // Taken before resending, because each RoundTrip may add losses of its own.
    const int lostInBurst = losses_.lost;
    for (int i = 0; i < lostInBurst; ++i) RoundTrip(size);
  }

  const Losses& losses() const { return losses_; }

 private:
  std::uint32_t SendTagged(std::size_t size) {
    const std::uint32_t sequence = nextSequence_++;
    Bytes message = SysEx(size, sequence);
    // A failed send is recorded without stopping, so the exchange still waits for the echo and
    // counts it as lost.
    EXPECT_EQ(output_.Send(message, kSendLimit), Result::kOk) << "send of " << size << " bytes";
    sent_[sequence] = std::move(message);
    return sequence;
  }

  ::testing::AssertionResult Matches(const Bytes& echo) const {
    // The echo's seed names the sent message that it must equal byte for byte.
    const auto sent = sent_.find(SeedOf(echo));
    if (sent == sent_.end()) {
      return ::testing::AssertionFailure() << "never sent: sequence " << SeedOf(echo);
    }
    if (sent->second == echo) return ::testing::AssertionSuccess();
    // std::mismatch stops at the shorter range. For example, 4700 bytes sent and an identical 4000
    // returned reports the first difference at 4000.
    const auto differ =
        std::mismatch(echo.begin(), echo.end(), sent->second.begin(), sent->second.end());
    return ::testing::AssertionFailure()
           << "sequence " << SeedOf(echo) << ": " << echo.size() << " bytes back, "
           << sent->second.size() << " sent, first difference at " << (differ.first - echo.begin());
  }

  // Reads echoes until the awaited one arrives or kEchoWait passes with none. Any other echo must
  // belong to a given-up attempt and counts as late. Returns false only on that silence.
  bool AwaitEcho(std::uint32_t sequence, const std::vector<std::uint32_t>& givenUp) {
    while (std::optional<Bytes> echo = input_.Next(kEchoWait)) {
      const std::uint32_t got = SeedOf(*echo);
      EXPECT_TRUE(Matches(*echo));
      if (got == sequence) return true;
      const bool wasGivenUp = std::find(givenUp.begin(), givenUp.end(), got) != givenUp.end();
      EXPECT_TRUE(wasGivenUp) << "unexpected echo, sequence " << got << " while awaiting "
                              << sequence;
      ++losses_.late;
    }
    return false;
  }

  OutputConnection& output_;
  Receiver& input_;
  std::uint32_t nextSequence_ = 1;
  std::map<std::uint32_t, Bytes> sent_;
  Losses losses_;
};

class JackExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep this peer's ports apart from those of other runs and
    // earlier tests.
    peerName_ = "vessa-echo-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
    peer_ = std::make_unique<EchoPeer>(peerName_);
    ASSERT_TRUE(peer_->Running());
    const auto in = FindByName(&MidiDriver::ListInputs, *driver_, peerName_);
    const auto out = FindByName(&MidiDriver::ListOutputs, *driver_, peerName_);
    ASSERT_TRUE(in && out) << "echo peer " << peerName_ << " did not show up in the port lists";
    inputKey_ = *in;
    outputKey_ = *out;
  }

  void Report(const Losses& losses) {
    std::cout << "[ losses   ] lost " << losses.lost << ", late " << losses.late << "\n";
    // Puts the counts into the test's recorded properties as well as the console.
    RecordProperty("lost", losses.lost);
    RecordProperty("late", losses.late);
  }

  // Opens both connections to the peer, its echoes landing in the receiver.
  void Connect() {
    input_ = driver_->OpenInput(inputKey_, receiver_.Handler());
    output_ = driver_->OpenOutput(outputKey_);
    ASSERT_TRUE(input_ && output_);
    // The input is started only after both connections exist. The asserts end only this function,
    // so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(input_->Start(), Result::kOk);
  }

  // Declared first, so it is destroyed last, after the connections; the peer is stopped only after
  // both connections are gone.
  std::unique_ptr<MidiDriver> driver_ = CreateJackDriver();
  std::string peerName_;
  std::unique_ptr<EchoPeer> peer_;
  PortKey inputKey_;
  PortKey outputKey_;
  // The input goes before the receiver its handler fills.
  Receiver receiver_;
  std::unique_ptr<InputConnection> input_;
  std::unique_ptr<OutputConnection> output_;
};

TEST_F(JackExchangeTest, MessagesOfEverySizeComeBackWholeInOneCallback) {
  ASSERT_NO_FATAL_FAILURE(Connect());

  Exchange exchange(*output_, receiver_);
  // 16383 is the longest message the output accepts; the refusal test shows that 16384 bytes are
  // rejected.
  for (std::size_t size : {6, 7, 20, 4700, 8192, 16000, 16383}) {
    SCOPED_TRACE(size);
    exchange.RoundTrip(size);
  }
  Report(exchange.losses());
}

TEST_F(JackExchangeTest, BurstArrivesCompleteAndInOrder) {
  ASSERT_NO_FATAL_FAILURE(Connect());

  Exchange exchange(*output_, receiver_);
  exchange.Burst(50, 4700);
  Report(exchange.losses());
}

// Takes the input port's oldest queued message, waiting at most `limit`.
std::optional<Bytes> NextQueued(MidiInPort& port, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto front = port.FrontMessage();
    if (front.data() != nullptr) {
      Bytes message(front.begin(), front.end());
      port.PopMessage();
      return message;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST_F(JackExchangeTest, PortSizedBufferTakesALongMessageInPieces) {
  MidiInPort port(*driver_);
  for (std::uint32_t i = 0, count = port.GetDeviceCount(); i < count; ++i) {
    // If no name matches, DeviceIndex keeps its value and the next assert fails.
    if (port.GetDeviceName(i) == peerName_) port.DeviceIndex = i;
  }
  ASSERT_EQ(port.GetDeviceName(port.DeviceIndex), peerName_);
  ASSERT_EQ(port.Open(), 1);
  output_ = driver_->OpenOutput(outputKey_);
  ASSERT_TRUE(output_);

  const Bytes message = SysEx(16000, 1);
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    ASSERT_EQ(output_->Send(message, kSendLimit), Result::kOk);
    std::optional<Bytes> first = NextQueued(port, kEchoWait);
    if (!first) {
      std::cout << "[ lost     ] 16000-byte message; sending again\n";
      // A missing first piece counts as a loss; the whole message is sent again.
      continue;
    }
    std::optional<Bytes> second = NextQueued(port, kEchoWait);
    ASSERT_TRUE(second) << "the second piece is missing";
    // 16000 bytes are expected as 8192 followed by 7808, which together must rebuild the sent
    // message.
    EXPECT_EQ(first->size(), 8192u);
    EXPECT_EQ(second->size(), 16000u - 8192u);
    first->insert(first->end(), second->begin(), second->end());
    EXPECT_EQ(*first, message);
    return;
  }
  FAIL() << "16000-byte message never came back";
}

TEST_F(JackExchangeTest, SendRefusesEmptyAndOverlongMessages) {
  auto output = driver_->OpenOutput(outputKey_);
  ASSERT_TRUE(output);
  const Bytes tooLong = SysEx(16384, 1);
  const std::span<const std::uint8_t> bytes(tooLong);
  // An empty span is refused, as are 16384 bytes on the next line.
  EXPECT_EQ(output->Send(bytes.first(0), kSendLimit), Result::kFailed);
  EXPECT_EQ(output->Send(bytes, kSendLimit), Result::kFailed);
  ASSERT_EQ(output->Close(), Result::kOk);
  // After Close, even a message of a length the open connection would accept fails.
  EXPECT_EQ(output->Send(bytes.first(16383), kSendLimit), Result::kFailed) << "send after close";
}

}  // namespace
}  // namespace vessa::midi::jack
