/*
 * Tests the ALSA byte-stream layer. SysExFramer cuts a raw byte stream into SysEx messages, and
 * into pieces of at most kMaxSysExPiece for long ones. WriteAll pushes a message into a ByteSink
 * through short writes and full reports and then drains it. ByteStreamReader and StreamInput read
 * a descriptor and hand framed messages to a handler between Start and Stop or Close. A fake sink,
 * real pipes and a pseudo-terminal take the place of devices; the port-naming helpers and the
 * driver on a machine without /dev/snd are covered last.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "midi/alsa/byte_stream.h"
#include "midi/alsa/driver.h"
#include "midi/alsa/input.h"
#include "midi/alsa/port_names.h"
#include "tests/support/message_inbox.h"
#include "tests/support/sysex.h"

namespace vessa::midi::alsa {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;
using vessa::testing::MessageInbox;
using vessa::testing::SysEx;

// One framer serves all reads, so its state carries over between them and a message may span
// several reads.
std::vector<Bytes> Frame(const std::vector<Bytes>& reads) {
  std::vector<Bytes> messages;
  SysExFramer framer(
      [&](std::span<const std::uint8_t> m) { messages.emplace_back(m.begin(), m.end()); });
  for (const Bytes& read : reads) framer.Feed(read);
  return messages;
}

// Concatenates pieces in order, letting a test check that the pieces of a long message add up to
// the message byte for byte.
Bytes Joined(const std::vector<Bytes>& pieces) {
  Bytes all;
  for (const Bytes& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
  return all;
}

// The cases show what the framer keeps: real-time bytes (0xF8 and up) are skipped inside a
// message, any other status byte aborts it, a new 0xF0 drops the unfinished one, and bytes outside
// a message are thrown away.
TEST(SysExFramer, FramesMessagesOutOfTheStream) {
  struct Case {
    const char* name;
    std::vector<Bytes> reads;
    std::vector<Bytes> expected;
  };
  const Case cases[] = {
      {.name = "whole message in one read",
       .reads = {{0xF0, 0x43, 0x10, 0xF7}},
       .expected = {{0xF0, 0x43, 0x10, 0xF7}}},
      {.name = "split across reads",
       .reads = {{0xF0, 0x43}, {0x10}, {0x20, 0xF7}},
       .expected = {{0xF0, 0x43, 0x10, 0x20, 0xF7}}},
      {.name = "two messages in one read",
       .reads = {{0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7}},
       .expected = {{0xF0, 0x01, 0xF7}, {0xF0, 0x02, 0xF7}}},
      {.name = "real-time bytes inside are skipped",
       .reads = {{0xF0, 0x01, 0xF8}, {0xFE, 0x02, 0xFF, 0xF7}},
       .expected = {{0xF0, 0x01, 0x02, 0xF7}}},
      {.name = "garbage between messages is dropped",
       .reads = {{0x90, 0x40, 0x7F, 0xF0, 0x01, 0xF7, 0x05, 0xF7, 0xB0, 0x07, 0x64, 0xFA, 0xF0,
                  0x02, 0xF7}},
       .expected = {{0xF0, 0x01, 0xF7}, {0xF0, 0x02, 0xF7}}},
      {.name = "channel status inside aborts the message",
       .reads = {{0xF0, 0x01, 0x02, 0x90, 0x40, 0x7F, 0xF7, 0xF0, 0x03, 0xF7}},
       .expected = {{0xF0, 0x03, 0xF7}}},
      {.name = "system common status inside aborts the message",
       .reads = {{0xF0, 0x01, 0xF2, 0x00, 0xF7}, {0xF0, 0x04, 0xF7}},
       .expected = {{0xF0, 0x04, 0xF7}}},
      {.name = "a new start abandons the unfinished message",
       .reads = {{0xF0, 0x01, 0xF0, 0x02, 0xF7}},
       .expected = {{0xF0, 0x02, 0xF7}}},
      {.name = "unfinished message is not handed on",
       .reads = {{0xF0, 0x01, 0x02}},
       .expected = {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Frame(c.reads), c.expected);
  }
}

// Pieces come from the message length alone, not from the read sizes: exactly kMaxSysExPiece bytes
// give one piece, one byte more gives a full piece and a single byte, and 20000 bytes give two
// full pieces and the rest.
TEST(SysExFramer, LongMessageComesInPiecesOfTheReceiveBufferSize) {
  struct Case {
    std::size_t length;
    std::vector<std::size_t> pieces;
  };
  const Case cases[] = {
      {.length = kMaxSysExPiece, .pieces = {kMaxSysExPiece}},
      {.length = kMaxSysExPiece + 1, .pieces = {kMaxSysExPiece, 1}},
      {.length = 20000, .pieces = {kMaxSysExPiece, kMaxSysExPiece, 20000 - 2 * kMaxSysExPiece}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const Bytes message = SysEx(c.length);
    // Odd-sized reads, so that piece boundaries fall inside a read.
    std::vector<Bytes> reads;
    // The last read is cut short by std::min, so the final read may be under 1000 bytes.
    for (std::size_t at = 0; at < message.size(); at += 1000) {
      reads.emplace_back(message.begin() + at,
                         message.begin() + std::min(message.size(), at + 1000));
    }
    const std::vector<Bytes> pieces = Frame(reads);
    std::vector<std::size_t> sizes;
    for (const Bytes& piece : pieces) sizes.push_back(piece.size());
    EXPECT_EQ(sizes, c.pieces);
    EXPECT_EQ(Joined(pieces), message);
  }
}

// Only the first kMaxSysExPiece bytes are fed, with no closing 0xF7; unlike a short unfinished
// message, a full piece is still handed on.
TEST(SysExFramer, HandsOnAFullPieceBeforeTheMessageEnds) {
  const Bytes message = SysEx(3 * kMaxSysExPiece);
  const std::vector<Bytes> pieces =
      Frame({Bytes(message.begin(), message.begin() + kMaxSysExPiece)});
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].size(), kMaxSysExPiece);
}

// Takes at most `perWrite` bytes a call and reports itself full on every
// `fullEvery`-th call; fails for good after `failAfter` bytes.
class ChokingSink : public ByteSink {
 public:
  std::size_t perWrite = 0;
  int fullEvery = 0;
  std::size_t failAfter = SIZE_MAX;
  Result drainResult = Result::kOk;

  Bytes taken;
  int waits = 0;
  bool drained = false;

  // The call counter rises before any check, so fullEvery counts every call. Example with perWrite
  // 300 and failAfter 600: calls take 300 and 300 bytes, and the third returns -1.
  long Write(const std::uint8_t* data, std::size_t size) override {
    ++calls_;
    if (taken.size() >= failAfter) return -1;
    if (fullEvery != 0 && calls_ % fullEvery == 0) return 0;
    const std::size_t count = std::min(size, perWrite);
    taken.insert(taken.end(), data, data + count);
    return static_cast<long>(count);
  }
  // Returns at once and counts the wait, letting a test see whether WriteAll waited after a call
  // took nothing.
  Result WaitWritable(std::chrono::milliseconds) override {
    ++waits;
    return Result::kOk;
  }
  // Records that a drain happened and returns whatever result the test chose.
  Result Drain(std::chrono::milliseconds) override {
    drained = true;
    return drainResult;
  }

 private:
  int calls_ = 0;
};

// The waits check expects a wait only when the sink reports full, not after a short write that
// took some bytes.
TEST(WriteAll, WritesEveryByteThroughShortWritesAndFullSinks) {
  struct Case {
    const char* name;
    std::size_t perWrite;
    int fullEvery;
  };
  const Case cases[] = {
      {.name = "all at once", .perWrite = SIZE_MAX, .fullEvery = 0},
      {.name = "one byte a write", .perWrite = 1, .fullEvery = 0},
      {.name = "short writes", .perWrite = 333, .fullEvery = 0},
      {.name = "short writes and a full sink every other call", .perWrite = 100, .fullEvery = 2},
  };
  const Bytes message = SysEx(4700);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChokingSink sink;
    sink.perWrite = c.perWrite;
    sink.fullEvery = c.fullEvery;
    EXPECT_EQ(WriteAll(sink, message, 1s), Result::kOk);
    EXPECT_EQ(sink.taken, message);
    EXPECT_TRUE(sink.drained);
    EXPECT_EQ(sink.waits > 0, c.fullEvery != 0);
  }
}

// A write failure ends WriteAll without a drain; when every byte is taken, the drain's kTimedOut
// becomes WriteAll's own result.
TEST(WriteAll, FailsOnASinkErrorOrAFailedDrain) {
  const Bytes message = SysEx(1000);

  ChokingSink broken;
  broken.perWrite = 300;
  broken.failAfter = 600;
  EXPECT_EQ(WriteAll(broken, message, 1s), Result::kFailed);
  EXPECT_FALSE(broken.drained);

  ChokingSink undrained;
  undrained.perWrite = SIZE_MAX;
  undrained.drainResult = Result::kTimedOut;
  EXPECT_EQ(WriteAll(undrained, message, 1s), Result::kTimedOut);
}

// The descriptor's other status flags are read first and kept, with O_NONBLOCK added.
void SetNonBlocking(int fd) {
  ASSERT_EQ(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), 0);
}

// Both ends are non-blocking and close-on-exec; the destructor closes whichever ends opened.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
};

// Filling stops once a non-blocking write fails, so FdSink can take nothing and WriteAll has to
// give up when the 20 ms run out.
TEST(WriteAll, GivesUpWhenTheLimitRunsOutOnAFullPipe) {
  Pipe pipe;
  const Bytes filler(4096, 0x00);
  while (write(pipe.write, filler.data(), filler.size()) > 0) {
  }
  FdSink sink(pipe.write);
  EXPECT_EQ(WriteAll(sink, SysEx(16), 20ms), Result::kTimedOut);
}

// cfmakeraw turns off the terminal's line processing (echo, line editing, newline translation), so
// bytes cross unchanged; both ends are then made non-blocking.
struct PseudoTerminal {
  int master = -1;
  int slave = -1;
  PseudoTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(slave, 0);
    termios raw{};
    EXPECT_EQ(tcgetattr(slave, &raw), 0);
    cfmakeraw(&raw);
    EXPECT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
    SetNonBlocking(master);
    SetNonBlocking(slave);
  }
  ~PseudoTerminal() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
};

// Each direction gets its own reader on the receiving end and expects exactly one message equal to
// the one sent.
TEST(ByteStream, MessageCrossesAPseudoTerminalUnchangedBothWays) {
  PseudoTerminal terminal;
  const Bytes message = SysEx(4700);
  struct Direction {
    const char* name;
    int from;
    int to;
  };
  const Direction directions[] = {
      {.name = "master to slave", .from = terminal.master, .to = terminal.slave},
      {.name = "slave to master", .from = terminal.slave, .to = terminal.master}};
  for (const Direction& d : directions) {
    SCOPED_TRACE(d.name);
    MessageInbox collector;
    FdSource source(d.to);
    ByteStreamReader reader(source, collector.Sink());
    ASSERT_EQ(reader.Start(), Result::kOk);
    FdSink sink(d.from);
    EXPECT_EQ(WriteAll(sink, message, 5s), Result::kOk);
    const std::vector<Bytes> received = collector.WaitFor(1);
    // The reader is stopped before the assertions, so a failing assertion still leaves no reader
    // running into the next direction.
    reader.Stop();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], message);
  }
}

TEST(ByteStreamReader, StopWakesAnIdleReaderAndAStartAfterwardsReadsAgain) {
  Pipe pipe;
  MessageInbox collector;
  FdSource source(pipe.read);
  ByteStreamReader reader(source, collector.Sink());
  ASSERT_EQ(reader.Start(), Result::kOk);
  reader.Stop();  // nothing to read: only the wake-up can end the wait

  // The same reader is started a second time after Stop, and this message must still reach the
  // collector.
  ASSERT_EQ(reader.Start(), Result::kOk);
  const Bytes message{0xF0, 0x7E, 0x00, 0xF7};
  ASSERT_EQ(write(pipe.write, message.data(), message.size()), 4);
  EXPECT_EQ(collector.WaitFor(1), std::vector<Bytes>{message});
}

// The writer keeps the pipe busy while Stop runs. stopped is set only after Stop returns, so any
// handler call that sees it set came after Stop and counts as late.
TEST(ByteStreamReader, NoMessageIsHandedOnAfterStopReturns) {
  Pipe pipe;
  std::atomic<bool> stopped{false};
  std::atomic<int> handedOn{0};
  std::atomic<int> late{0};
  FdSource source(pipe.read);
  ByteStreamReader reader(source, [&](std::span<const std::uint8_t>) {
    if (stopped.load()) late.fetch_add(1);
    handedOn.fetch_add(1);
  });
  ASSERT_EQ(reader.Start(), Result::kOk);
  const Bytes message{0xF0, 0x01, 0xF7};
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    // The result is ignored: on the non-blocking pipe a write fails while the pipe is full, and
    // the loop retries until writing turns false.
    while (writing.load())
      [[maybe_unused]] auto n = write(pipe.write, message.data(), message.size());
  });
  while (handedOn.load() == 0) std::this_thread::yield();
  reader.Stop();
  stopped.store(true);
  writing.store(false);
  writer.join();
  EXPECT_EQ(late.load(), 0);
}

// Bytes that arrive between opening and starting wait for the reader: the
// messages in them are not lost.
TEST(StreamInput, HandsFramedMessagesToTheHandlerOnceStarted) {
  // The whole stream is written before Start; the note-on bytes between the two messages are
  // outside any SysEx and are dropped.
  Pipe pipe;
  MessageInbox port;
  StreamInput input(std::make_unique<FdSource>(pipe.read), port.Sink());
  const Bytes stream{0xF0, 0x01, 0xF7, 0x90, 0x40, 0x7F, 0xF0, 0x02, 0x03, 0xF7};
  ASSERT_EQ(write(pipe.write, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));

  ASSERT_EQ(input.Start(), Result::kOk);
  const std::vector<Bytes> expected{{0xF0, 0x01, 0xF7}, {0xF0, 0x02, 0x03, 0xF7}};
  EXPECT_EQ(port.WaitFor(2), expected);
  // Closing ends the input's reading and returns kOk here.
  EXPECT_EQ(input.Close(), Result::kOk);
}

// The cases show the naming: one subdevice takes the device name, distinct names are kept, and one
// unnamed subdevice gives every port the device name.
TEST(PortNames, SubdevicesAreNamedOnlyWhenTheirNamesTellThemApart) {
  struct Case {
    const char* name;
    std::vector<std::string> subdevices;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {.name = "single subdevice", .subdevices = {"Sub A"}, .expected = {"Dev"}},
      {.name = "distinct names",
       .subdevices = {"Port 1", "Port 2"},
       .expected = {"Port 1", "Port 2"}},
      {.name = "same names", .subdevices = {"Dev", "Dev"}, .expected = {"Dev", "Dev"}},
      {.name = "one unnamed", .subdevices = {"Port 1", ""}, .expected = {"Dev", "Dev"}},
      {.name = "no subdevice", .subdevices = {}, .expected = {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SubdevicePortNames("Dev", c.subdevices), c.expected);
  }
}

// Numbering counts from 2 in list order and skips a numbered name already in the list, so the
// second repeat of "A" becomes "A (3)".
TEST(PortNames, RepeatedNamesAreNumberedInListOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> names;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {.name = "all distinct", .names = {"A", "B"}, .expected = {"A", "B"}},
      {.name = "three alike",
       .names = {"A", "B", "A", "A"},
       .expected = {"A", "B", "A (2)", "A (3)"}},
      {.name = "numbered name already taken",
       .names = {"A", "A (2)", "A"},
       .expected = {"A", "A (2)", "A (3)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> names = c.names;
    NumberRepeatedNames(names);
    EXPECT_EQ(names, c.expected);
  }
}

// The test runs only where /dev/snd is absent; stdout and stderr are captured so it can check that
// listing and failed opens print nothing.
TEST(AlsaDriver, WithoutSoundKernelListsNothingAndSaysNothing) {
  if (access("/dev/snd", F_OK) == 0) GTEST_SKIP() << "this machine has ALSA devices";
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const std::unique_ptr<MidiDriver> driver = CreateAlsaDriver();
  const std::size_t inputs = driver->ListInputs().size();
  const std::size_t outputs = driver->ListOutputs().size();
  MessageInbox port;
  const bool inputOpened = driver->OpenInput(PortKey(), port.Sink()) != nullptr;
  const bool outputOpened = driver->OpenOutput(PortKey()) != nullptr;
  const std::string said =
      ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(inputs, 0u);
  EXPECT_EQ(outputs, 0u);
  EXPECT_FALSE(inputOpened);
  EXPECT_FALSE(outputOpened);
  EXPECT_EQ(said, "");
}

}  // namespace
}  // namespace vessa::midi::alsa
