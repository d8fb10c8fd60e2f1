// The command line of vessa-updater-cli: options, port choice, what its
// console shows of a run, and the program under stop signals and in a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/engine_rig.h"
#include "tests/support/case_name.h"
#include "tools/updater_cli/cli_options.h"
#include "tools/updater_cli/console_ui.h"
#include "tools/updater_cli/exit_status.h"
#include "tools/updater_cli/port_choice.h"

extern char** environ;

namespace vessa::cli {
namespace {

using namespace std::chrono_literals;
using engine::testing::GenerousTimings;
using engine::testing::UnitRig;
using engine::testing::WithFaults;

struct ChoiceCase {
  const char* name;
  const char* wanted;
  std::int32_t expected;  // -1: refused
};

// Test listings show the case, not its bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << c.name;
}

class PortChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(PortChoice, ByIndexOrUniqueExactName) {
  const std::vector<std::string> names = {"USB Audio Device", "Twin", "Twin", "7"};
  std::string error;
  const auto index = ChoosePort(names, GetParam().wanted, error);
  EXPECT_EQ(index.value_or(-1), GetParam().expected);
  EXPECT_EQ(error.empty(), index.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortChoice,
    ::testing::Values(
        ChoiceCase{.name = "Index", .wanted = "2", .expected = 2},
        ChoiceCase{.name = "IndexOutOfRange", .wanted = "4", .expected = -1},
        ChoiceCase{.name = "HugeIndex", .wanted = "99999999999999999999999", .expected = -1},
        ChoiceCase{.name = "Name", .wanted = "USB Audio Device", .expected = 0},
        ChoiceCase{.name = "NameInOtherCase", .wanted = "usb audio device", .expected = -1},
        ChoiceCase{.name = "AmbiguousName", .wanted = "Twin", .expected = -1}),
    vessa::testing::NameOfCase());

std::optional<CliOptions> Parse(std::vector<std::string> args, std::string& error) {
  return ParseCliOptions(args, error);
}

TEST(CliOptionParsing, TraceIsTheUpdatersEvenWhenSimulating) {
  std::string error;
  const auto options =
      Parse({"--simulate", "--trace", "a.txt", "--unit-trace", "b.txt", "--fault", "write:1:drop"},
            error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->simulate);
  EXPECT_EQ(options->traceFile, "a.txt");
  EXPECT_EQ(options->unit.traceFile, "b.txt");
  EXPECT_EQ(options->unit.faults.size(), 1u);
}

// Values written "--opt=value" mean what "--opt value" means, for the
// updater's options and the virtual unit's alike; only the first '=' splits.
TEST(CliOptionParsing, TakesValuesAttachedWithAnEqualsSign) {
  std::string error;
  const auto options = Parse({"--simulate", "--in=ORVANE Vessa Series", "--out", "1",
                              "--trace=a=b.txt", "--unit-trace=u.txt", "--fault=write:2:error=7",
                              "--service-time=erase=40", "--identity=6E000100"},
                             error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->inPort, "ORVANE Vessa Series");
  EXPECT_EQ(options->outPort, "1");
  EXPECT_EQ(options->traceFile, "a=b.txt");
  EXPECT_EQ(options->unit.traceFile, "u.txt");
  ASSERT_EQ(options->unit.faults.size(), 1u);
  EXPECT_EQ(options->unit.faults[0].code, 7);
  EXPECT_EQ(options->unit.serviceTime.at(unit::CommandKind::kErase), 40ms);
  EXPECT_EQ(options->unit.identity, (protocol::Identity{0x6E, 0x00, 0x01, 0x00}));
}

TEST(CliOptionParsing, RefusesBadCommandLines) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--preload"},
                                               {"--in"},
                                               {"--in="},
                                               {"--simulate", "--trace="},
                                               {"--simulate", "--fault", "bad"},
                                               {"--simulate", "--fault=bad"},
                                               {"--service-time", "write=3"},
                                               {"--simulate", "--service-time", "write"},
                                               {"--simulate", "--preload=yes"},
                                               {"--list=yes"},
                                               {"--frobnicate"},
                                               {"--frobnicate=3"}}) {
    std::string error;
    EXPECT_FALSE(Parse(args, error)) << args.back();
    EXPECT_FALSE(error.empty()) << args.back();
  }
}

// --- What the console shows of a run against a virtual unit ---

// A console writing into a file, read back through the file's descriptor,
// so the test may read while the worker writes.
class ConsoleOutput {
 public:
  ConsoleOutput() : file_(std::tmpfile()) {}
  ~ConsoleOutput() { std::fclose(file_); }
  std::FILE* File() { return file_; }
  std::string Text() const {
    std::string text;
    char buffer[65536];
    for (off_t offset = 0;;) {
      const ssize_t got = pread(fileno(file_), buffer, sizeof buffer, offset);
      if (got <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(got));
      offset += got;
    }
  }

 private:
  std::FILE* file_;
};

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
  return parts;
}

// One whole run shown on a console; the output once the worker has ended.
std::string RunOnConsole(bool terminal, unit::UnitOptions options) {
  ConsoleOutput output;
  UnitRig rig(std::move(options));
  {
    ConsoleUi ui(output.File(), terminal);
    ui.SelectPorts(0, 0);
    engine::UpdateSession session(ui, rig.Driver(), GenerousTimings());
    engine::testing::RunOnce(session);
    EXPECT_TRUE(ui.Completed());
  }
  return output.Text();
}

// The bar's drawings in order, each without the time-left figure, which
// changes by itself.
std::vector<std::string> BarDrawings(const std::string& output) {
  const std::regex clock("  (--:--|[0-9]+:[0-9]+) left|\x1b\\[K");
  std::vector<std::string> drawings;
  for (const auto& part : Split(output, '\r')) {
    drawings.push_back(std::regex_replace(part, clock, ""));
  }
  return drawings;
}

TEST(ConsoleBar, CountsOnlyWritesInBytesAndDrawsEachChunkOnce) {
  const auto drawings = BarDrawings(RunOnConsole(true, WithFaults({}, true)));
  ASSERT_GT(drawings.size(), 100u);
  for (std::size_t i = 0; i < drawings.size(); ++i) {
    // An erase's range is ten steps, not ten bytes.
    EXPECT_EQ(drawings[i].find("/10 bytes"), std::string::npos) << drawings[i];
    if (i > 0) {
      EXPECT_NE(drawings[i], drawings[i - 1]) << "drawn twice";
    }
  }
}

TEST(ConsoleBar, CountsTheSecondsOfALongWait) {
  ConsoleOutput output;
  unit::UnitOptions options;
  // Far longer than the counter's first second, so a busy machine still
  // finds the erase unanswered when the counter is due.
  options.serviceTime[unit::CommandKind::kErase] = 3s;
  UnitRig rig(options);
  ConsoleUi ui(output.File(), true);
  ui.SelectPorts(0, 0);
  engine::UpdateSession session(ui, rig.Driver(), GenerousTimings());
  session.StartReplyDispatcher();
  session.StartUpdate();
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (output.Text().find("waiting for the erase answer, 1 s") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  session.OnDestroy();
  session.JoinWorker();
  EXPECT_NE(output.Text().find("%  waiting for the erase answer, 1 s"), std::string::npos)
      << output.Text();
}

TEST(ConsoleLines, TellEachResentCopyAndNothingMoreThanAHealthyRun) {
  const auto healthy = Split(RunOnConsole(false, WithFaults({}, true)), '\n');
  // The third write command is the chunk at 8192 of the first image written;
  // the unit refuses it twice.
  const auto resent = Split(RunOnConsole(false, WithFaults({"write:3-4:error=1"}, true)), '\n');
  std::vector<std::string> resendLines;
  std::vector<std::string> others;
  for (const auto& line : resent) {
    (line.find("re-sending") != std::string::npos ? resendLines : others).push_back(line);
  }
  EXPECT_EQ(others, healthy);
  EXPECT_EQ(resendLines, (std::vector<std::string>{
                             "[3/10] re-sending write chunk at offset 8192, copy 2 of up to 32",
                             "[3/10] re-sending write chunk at offset 8192, copy 3 of up to 32"}));
  for (const auto& line : healthy) {
    EXPECT_EQ(line.find("waiting"), std::string::npos) << line;
  }
}

// --- The program itself, in a pipe and under stop signals ---

// vessa-updater-cli with its stdout and stderr on pipes. Stop signals are at
// their default, whatever the test runner inherited.
class CliProcess {
 public:
  explicit CliProcess(const std::vector<std::string>& args) {
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &stops);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> words = {VESSA_UPDATER_CLI};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, VESSA_UPDATER_CLI, &actions, &attributes, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }

  ~CliProcess() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // The next line on stdout, or nothing when none came within `limit`.
  std::optional<std::string> ReadLine(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (const auto end = outBuffer_.find('\n'); end != std::string::npos) {
        std::string line = outBuffer_.substr(0, end);
        outBuffer_.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) return std::nullopt;
      pollfd ready{out_, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(out_, buffer, sizeof buffer);
      if (got <= 0) return std::nullopt;
      outBuffer_.append(buffer, static_cast<std::size_t>(got));
    }
  }

  // Reads stdout lines until one holds `text`; false when none did in time.
  bool ReadUntil(const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto line = ReadLine(std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now()));
      if (!line) return false;
      if (line->find(text) != std::string::npos) return true;
    }
    return false;
  }

  bool Running() {
    if (status_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    status_ = status;
    return false;
  }

  void Signal(int signal) { kill(pid_, signal); }

  // True once the process has taken `signal` from its pending set.
  bool TookSignal(int signal, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
      for (std::string line; std::getline(status, line);) {
        if (!line.starts_with("ShdPnd:")) continue;
        const auto pending =
            std::stoull(line.substr(line.find_first_not_of(" \t", 7)), nullptr, 16);
        if ((pending & (1ull << (signal - 1))) == 0) return true;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // The exit status once the process has ended; nothing if it did not end
  // in time or was killed by a signal.
  std::optional<int> ExitStatus(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
    if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
    return WEXITSTATUS(*status_);
  }

  // All that is left on stdout, or all of stderr; once the process has ended.
  std::string RestOfStdout() { return outBuffer_ + Drain(out_); }
  std::string Stderr() { return Drain(err_); }

 private:
  static std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string outBuffer_;
  std::optional<int> status_;
};

constexpr auto kGenerous = 60s;
constexpr const char* kMidUpdateSentence =
    "vessa-updater-cli: interrupted; the unit was left mid-update and must be updated again.\n";

// A unit that never answers the identity request holds the run for its
// 30 s wait: each line must reach the pipe while the program waits.
TEST(CliInAPipe, LinesArriveWhileItWaitsAndALongWaitIsTold) {
  CliProcess cli({"--simulate", "--fault", "identity:1:drop"});
  ASSERT_TRUE(cli.Started());
  EXPECT_EQ(cli.ReadLine(kGenerous), "MIDI IN  0  ORVANE Vessa Series");
  EXPECT_TRUE(cli.Running());
  EXPECT_EQ(cli.ReadLine(kGenerous), "MIDI OUT 0  ORVANE Vessa Series");
  // Told after 5 s of the 30 s wait.
  EXPECT_EQ(cli.ReadLine(kGenerous),
            "[0/10] waiting for the answer to the identity request (up to 30 s)");
  EXPECT_TRUE(cli.Running());
  cli.Signal(SIGTERM);
  EXPECT_EQ(cli.ExitStatus(kGenerous), kExitInterrupted);
  EXPECT_EQ(cli.Stderr(), kMidUpdateSentence);
}

class CliInterrupted : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("vessa-cli-test-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    fifo_ = folder_ / "trace";
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
  }
  void TearDown() override {
    if (reader_ >= 0) close(reader_);
    std::filesystem::remove_all(folder_);
  }

  // A reader that never reads, on a pipe already full: the next trace line
  // blocks its writer for good.
  void FillTheTracePipe() {
    reader_ = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader_, 0);
    const int writer = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string block(4096, 'x');
    while (write(writer, block.data(), block.size()) > 0) {
    }
    const std::string byte(1, 'x');
    while (write(writer, byte.data(), 1) > 0) {
    }
    close(writer);
  }

  // True once a thread of `pid` sits in a write to the trace pipe.
  bool BlockedWritingTrace(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const std::string process = "/proc/" + std::to_string(pid);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& task : std::filesystem::directory_iterator(process + "/task")) {
        std::ifstream call(task.path() / "syscall");
        long number = -1;
        std::string descriptor;
        if (!(call >> number >> descriptor) || number != SYS_write) continue;
        std::error_code error;
        const auto target = std::filesystem::read_symlink(
            process + "/fd/" + std::to_string(std::stol(descriptor, nullptr, 16)), error);
        if (!error && target == fifo_) return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  std::filesystem::path folder_;
  std::filesystem::path fifo_;
  int reader_ = -1;
};

// A slow unit keeps the run going; Ctrl-C stops it as closing the dialog
// does, so the worker ends without an error text.
TEST_F(CliInterrupted, MidRunStopsTheRunAndSaysTheUnitMustBeUpdatedAgain) {
  CliProcess cli({"--simulate", "--service-time", "write=20"});
  ASSERT_TRUE(cli.Started());
  ASSERT_TRUE(cli.ReadUntil("Data transmit", kGenerous));
  cli.Signal(SIGINT);
  EXPECT_EQ(cli.ExitStatus(kGenerous), kExitInterrupted);
  EXPECT_EQ(cli.RestOfStdout().find("completed"), std::string::npos);
  EXPECT_EQ(cli.Stderr(), kMidUpdateSentence);
}

// The first Ctrl-C finds a worker that cannot end (its trace pipe is full),
// so the stop waits; the second ends the program at once.
TEST_F(CliInterrupted, ASecondCtrlCEndsItAtOnce) {
  FillTheTracePipe();
  CliProcess cli({"--simulate", "--trace", fifo_.string()});
  ASSERT_TRUE(cli.Started());
  if (!BlockedWritingTrace(cli.Pid(), kGenerous)) {
    GTEST_SKIP() << "threads' system calls cannot be read from /proc here";
  }
  cli.Signal(SIGINT);
  ASSERT_TRUE(cli.TookSignal(SIGINT, kGenerous));
  EXPECT_TRUE(cli.Running());
  cli.Signal(SIGINT);
  EXPECT_EQ(cli.ExitStatus(kGenerous), kExitInterrupted);
  EXPECT_EQ(cli.Stderr(),
            "vessa-updater-cli: interrupted again and ended at once; the unit was left "
            "mid-update and must be updated again.\n");
}

// Opening a trace pipe that has no reader blocks before the run begins.
TEST_F(CliInterrupted, BeforeTheRunOnlySaysSo) {
  CliProcess cli({"--simulate", "--trace", fifo_.string()});
  ASSERT_TRUE(cli.Started());
  ASSERT_TRUE(cli.ReadUntil("MIDI OUT", kGenerous));
  cli.Signal(SIGINT);
  EXPECT_EQ(cli.ExitStatus(kGenerous), kExitInterrupted);
  EXPECT_EQ(cli.Stderr(), "vessa-updater-cli: interrupted.\n");
}

TEST(CliOptionParsing, NamesTheOptionThatLacksItsValue) {
  for (const std::string option :
       {"--in", "--out", "--trace", "--unit-trace", "--identity", "--fault", "--dump-flash"}) {
    std::string error;
    EXPECT_FALSE(Parse({"--simulate", option}, error));
    EXPECT_EQ(error, option + " needs a value");
  }
}

}  // namespace
}  // namespace vessa::cli
