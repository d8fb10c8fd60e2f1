// Real processes taking instance numbers side by side, each numbering itself
// as vessa-updater does (vessa-instance-holder). Each copy reports its number
// and holds it until its stdin closes; each test has a runtime folder of its
// own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace vessa::app {
namespace {

// Two minutes per byte; when a poll times out, ReadLine returns what it has read so far, possibly
// empty.
constexpr int kReadPatienceMs = 120000;
constexpr const char* kRefusal =
    "refused: It is forbidden to launch more than 20 instance of this application.";

class NumberedCopy {
 public:
  explicit NumberedCopy(const std::vector<std::string>& environment) {
    int toChild[2];
    int fromChild[2];
    // Close-on-exec keeps later copies from inheriting these ends; a copy holding another's stdin
    // write end would keep that one from ever seeing end of file.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The dup2 copies are not close-on-exec, so only the child's stdin and stdout survive the
    // exec.
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    std::vector<char*> envp;
    // The pointers point into `environment`, which outlives the posix_spawn call.
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(VESSA_INSTANCE_HOLDER_PATH), nullptr};
    if (posix_spawn(&pid_, VESSA_INSTANCE_HOLDER_PATH, &actions, nullptr, argv, envp.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Closing the child's ends here lets reads see end of file once the child exits.
    close(toChild[0]);
    close(fromChild[1]);
    stdin_ = toChild[1];
    stdout_ = fromChild[0];
  }

  // Order matters: stdin is closed first so the copy ends, and only then is it waited for; waiting
  // first would block forever.
  ~NumberedCopy() {
    if (stdin_ >= 0) close(stdin_);  // the copy ends on end of file
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    if (stdout_ >= 0) close(stdout_);
  }

  // The copy's report line, or empty when it said nothing.
  std::string ReadLine() {
    std::string line;
    char c;
    while (true) {
      // One poll per byte, so a silent copy ends the line after the patience runs out.
      pollfd fd{stdout_, POLLIN, 0};
      if (poll(&fd, 1, kReadPatienceMs) <= 0) break;
      if (read(stdout_, &c, 1) != 1 || c == '\n') break;
      line += c;
    }
    return line;
  }

  // SIGKILL lets the copy run nothing on its way out; pid_ becomes -1 so the destructor does not
  // wait on it again.
  void Kill() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
};

class InstanceNumbering : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, making a fresh folder for this test alone.
    char pattern[] = "/tmp/vessa-instance-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    runtime_ = pattern;
    // rfind at position 0 is a prefix test: every variable is kept except any existing
    // XDG_RUNTIME_DIR, which is replaced by the test's folder.
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::string(*entry).rfind("XDG_RUNTIME_DIR=", 0) != 0) environment_.push_back(*entry);
    }
    environment_.push_back("XDG_RUNTIME_DIR=" + runtime_.string());
  }
  void TearDown() override {
    // The copies are ended and reaped before their folder is removed.
    copies_.clear();
    std::filesystem::remove_all(runtime_);
  }

  NumberedCopy& Start() {
    copies_.push_back(std::make_unique<NumberedCopy>(environment_));
    return *copies_.back();
  }

  std::filesystem::path runtime_;
  std::vector<std::string> environment_;
  std::vector<std::unique_ptr<NumberedCopy>> copies_;
};

TEST_F(InstanceNumbering, TwentyOneCopiesAtOnceTakeOneToTwentyAndOneIsRefused) {
  // All 21 are started before any is read, so they take their numbers at the same time.
  for (int i = 0; i < 21; ++i) Start();
  std::multiset<std::string> reports;
  // A multiset, so two copies reporting the same number show up as a count of 2.
  for (auto& copy : copies_) reports.insert(copy->ReadLine());

  EXPECT_EQ(reports.count(kRefusal), 1u);
  for (int n = 1; n <= 20; ++n) {
    EXPECT_EQ(reports.count("instance " + std::to_string(n)), 1u) << "number " << n;
  }
}

TEST_F(InstanceNumbering, AKilledCopysNumberGoesToTheNextCopy) {
  ASSERT_EQ(Start().ReadLine(), "instance 1");
  NumberedCopy& second = Start();
  ASSERT_EQ(second.ReadLine(), "instance 2");
  ASSERT_EQ(Start().ReadLine(), "instance 3");

  // With 1 and 3 still held, the freed 2 goes to the next copy, and the copy after it gets 4.
  second.Kill();
  EXPECT_EQ(Start().ReadLine(), "instance 2");
  EXPECT_EQ(Start().ReadLine(), "instance 4");
}

TEST_F(InstanceNumbering, ANumberHeldByAFolderIsSkipped) {
  // A folder named as instance 2's entry takes that number, so the copies get 1 and then 3.
  std::filesystem::create_directory(runtime_ / "ORVANE Rk5 System v2.00 Updater (2)");
  EXPECT_EQ(Start().ReadLine(), "instance 1");
  EXPECT_EQ(Start().ReadLine(), "instance 3");
}

}  // namespace
}  // namespace vessa::app
