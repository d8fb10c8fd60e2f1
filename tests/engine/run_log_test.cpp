// The run log: each record as one line of JSON that jq reads back as it was
// written, where the log lives by default, and many processes appending to
// one file at once.
#include "engine/run_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/locked_append.h"
#include "platform/run_log_path.h"
#include "tests/engine/run_log_writer.h"
#include "tests/support/case_name.h"

// posix_spawn in Spawn passes this so each writer process inherits this process's environment.
extern char** environ;

namespace vessa::engine::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A port name made of multi-byte UTF-8 sequences, given as escapes; the escaping cases expect it
// to pass through unchanged.
const std::string kJapaneseName =
    "USB \xE3\x82\xAA\xE3\x83\xBC\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xAA "
    "\xE3\x83\x87\xE3\x83\x90\xE3\x82\xA4\xE3\x82\xB9";
// The UTF-8 form of U+FFFD, which the log writes in place of each byte that is not valid UTF-8.
constexpr const char* kReplacement = "\xEF\xBF\xBD";

// A fresh, uniquely named folder that is removed with everything in it when the object goes out of
// scope.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vessa-run-log-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the pattern in place, so it needs the string's own mutable
    // buffer.
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Binary mode keeps line ends byte for byte; a file that cannot be opened reads as an empty
// string.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splits on '\n' without keeping it; a trailing newline adds no empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// jq's output for `filter` over `file`, or nothing when jq refuses the file.
std::optional<std::string> Jq(const std::string& filter, const fs::path& file) {
  // -j prints results raw with no added newlines, and stderr is merged so any complaint from jq
  // lands in the failure message.
  const std::string command = "jq -j '" + filter + "' '" + file.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char buffer[4096];
  // Reads until fread returns 0, collecting all of jq's output before its status is taken.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, got);
  }
  // A nonzero exit marks the test failed and returns nullopt, so the caller's comparison fails too
  // instead of matching partial output.
  if (pclose(pipe) != 0) {
    ADD_FAILURE() << "jq refused " << file << ": " << output;
    return std::nullopt;
  }
  return output;
}

// True only when a shell could run jq and it exited with status 0.
bool HaveJq() {
  return std::system("jq --version >/dev/null 2>&1") == 0;
}

// Every field is filled so the expected line covers each key; instance 3 goes with the "(3)" port
// names.
RunRecord Sample() {
  RunRecord record;
  // 2026-11-02 08:15:04.250 UTC
  record.start = std::chrono::system_clock::time_point(1'793'607'304'250ms);
  record.instanceNumber = 3;
  record.inPort = "ORVANE Vessa Series (3)";
  record.outPort = "ORVANE Vessa Series (3)";
  // Written into the line as uppercase hex pairs separated by spaces, "6E 00 02 00".
  record.identity = protocol::Identity{0x6E, 0x00, 0x02, 0x00};
  record.bootAreaWritten = true;
  record.result = kRunCompleted;
  record.duration = 33412ms;
  record.resends = 2;
  record.timeouts = 1;
  return record;
}

TEST(RunLogLine, IsOneJsonObjectWithEveryField) {
  EXPECT_EQ(RunRecordJson(Sample()),
            R"j({"start":"2026-11-02T08:15:04.250Z","instance":3,)j"
            R"j("in_port":"ORVANE Vessa Series (3)","out_port":"ORVANE Vessa Series (3)",)j"
            R"j("identity":"6E 00 02 00","boot_area_written":true,"result":"completed",)j"
            R"j("duration_ms":33412,"resends":2,"timeouts":1})j");
  // Instance 0 and an absent identity both become JSON null, and an error text as result is
  // written as given.
  RunRecord bare = Sample();
  bare.instanceNumber = 0;
  bare.identity.reset();
  bare.result = "Time out error(1)";
  const std::string line = RunRecordJson(bare);
  EXPECT_NE(line.find(R"j("instance":null,)j"), std::string::npos) << line;
  EXPECT_NE(line.find(R"j("identity":null,)j"), std::string::npos) << line;
  EXPECT_NE(line.find(R"j("result":"Time out error(1)",)j"), std::string::npos) << line;
}

struct EscapeCase {
  const char* name;
  std::string portName;  // as a driver might report it
  std::string written;   // as it stands in the line, quotes included
  std::string read;      // as jq reads it back
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << c.name;
}

const std::vector<EscapeCase>& EscapeCases() {
  const std::string r = kReplacement;
  // Built once in a static so the parameterized suite and the jq round trip read the same list.
  // Each byte of an invalid sequence is replaced separately: the two-byte cut-short sequence gives
  // two replacements, the overlong pair two, the three-byte surrogate three.
  static const std::vector<EscapeCase> cases = {
      {.name = "plain",
       .portName = "USB Audio Device (2)",
       .written = R"j("USB Audio Device (2)")j",
       .read = "USB Audio Device (2)"},
      {.name = "Japanese",
       .portName = kJapaneseName,
       .written = "\"" + kJapaneseName + "\"",
       .read = kJapaneseName},
      {.name = "four-byte UTF-8",
       .portName = "Amp \xF0\x9F\x8E\xB8",
       .written = "\"Amp \xF0\x9F\x8E\xB8\"",
       .read = "Amp \xF0\x9F\x8E\xB8"},
      {.name = "quotes and backslashes",
       .portName = R"(a "b" c:\d)",
       .written = R"("a \"b\" c:\\d")",
       .read = R"(a "b" c:\d)"},
      {.name = "line ends and tabs",
       .portName = "a\nb\r\tc",
       .written = R"("a\nb\r\tc")",
       .read = "a\nb\r\tc"},
      {.name = "other control bytes",
       .portName = "a\x01\x1f\x7f"
                   "b\x08\x0c",
       .written = R"("a\u0001\u001f\u007fb\b\f")",
       .read = "a\x01\x1f\x7f"
               "b\x08\x0c"},
      {.name = "a NUL byte",
       .portName = std::string("a\0b", 3),
       .written = R"("a\u0000b")",
       .read = std::string("a\0b", 3)},
      {.name = "a byte that is no UTF-8",
       .portName = "a\xFF"
                   "b",
       .written = "\"a" + r + "b\"",
       .read = "a" + r + "b"},
      {.name = "a stray continuation byte",
       .portName = "\x80",
       .written = "\"" + r + "\"",
       .read = r},
      {.name = "a sequence cut short",
       .portName = "\xE3\x82",
       .written = "\"" + r + r + "\"",
       .read = r + r},
      {.name = "an overlong slash",
       .portName = "\xC0\xAF",
       .written = "\"" + r + r + "\"",
       .read = r + r},
      {.name = "a surrogate",
       .portName = "\xED\xA0\x80",
       .written = "\"" + r + r + r + "\"",
       .read = r + r + r},
  };
  return cases;
}

class RunLogEscaping : public ::testing::TestWithParam<EscapeCase> {};

// Only in_port varies; finding the value followed by a comma shows the escaped string is complete,
// and no raw newline may remain, since one would split the record across two lines of the file.
TEST_P(RunLogEscaping, KeepsTheLineValidJson) {
  const EscapeCase& c = GetParam();
  RunRecord record = Sample();
  record.inPort = c.portName;
  const std::string line = RunRecordJson(record);
  EXPECT_NE(line.find("\"in_port\":" + c.written + ","), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

// Runs every case from EscapeCases, the same list the jq round trip appends.
INSTANTIATE_TEST_SUITE_P(Names, RunLogEscaping, ::testing::ValuesIn(EscapeCases()),
                         vessa::testing::NameOfCase());

// What the README's reader uses reads every line back, each name as written
// (bytes that were no UTF-8 as U+FFFD).
TEST(RunLogFile, JqReadsEveryRecordBack) {
  // An assertion rather than a skip: without jq this test fails.
  ASSERT_TRUE(HaveJq()) << "jq is needed (tools/install-deps.sh installs it)";
  TempFolder folder;
  const fs::path file = folder.Path() / "runs.jsonl";
  std::string expected;
  // Each case appends one record, and expected grows by what jq should print for it plus "|",
  // matching the filter, so the file must read back whole and in order.
  for (const EscapeCase& c : EscapeCases()) {
    RunRecord record = Sample();
    record.inPort = c.portName;
    std::string error;
    ASSERT_TRUE(AppendRunRecord(file, record, error)) << error;
    expected += c.read + '|';
  }
  // Two records with in_port "x" and "y" would print "x|y|", since -j adds no newlines.
  EXPECT_EQ(Jq(R"(.in_port + "|")", file), expected);

  // A second file with one record checks that the other fields keep their JSON types: numbers, a
  // boolean, null-free strings.
  const fs::path single = folder.Path() / "single.jsonl";
  std::string error;
  ASSERT_TRUE(AppendRunRecord(single, Sample(), error)) << error;
  // tostring renders the array as compact JSON, so one string comparison covers all eight fields.
  EXPECT_EQ(Jq(R"([.start, .instance, .identity, .boot_area_written, .result, .duration_ms,
                   .resends, .timeouts] | tostring)",
               single),
            R"(["2026-11-02T08:15:04.250Z",3,"6E 00 02 00",true,"completed",33412,2,1])");
}

TEST(RunLogFile, MakesItsFoldersAndAppends) {
  TempFolder folder;
  // Neither folder exists yet; AppendRunRecord must create both before writing.
  const fs::path file = folder.Path() / "data" / "vessa-updater" / "runs.jsonl";
  std::string error;
  ASSERT_TRUE(AppendRunRecord(file, Sample(), error)) << error;
  RunRecord second = Sample();
  second.result = "Time out error(2)";
  ASSERT_TRUE(AppendRunRecord(file, second, error)) << error;
  // Each append adds exactly its record's JSON line and "\n", after what the file already held.
  EXPECT_EQ(ReadAll(file), RunRecordJson(Sample()) + "\n" + RunRecordJson(second) + "\n");
}

TEST(RunLogFile, SaysWhyItCannotWrite) {
  TempFolder folder;
  // A regular file sits where the log's folder should be, so creating the folder fails; the call
  // returns false and fills error.
  const fs::path notAFolder = folder.Path() / "plain file";
  std::ofstream(notAFolder) << "x";
  std::string error;
  EXPECT_FALSE(AppendRunRecord(notAFolder / "runs.jsonl", Sample(), error));
  EXPECT_FALSE(error.empty());
}

// Another writer holding the file's lock holds the line back until it lets go.
TEST(RunLogFile, WaitsForAnotherWritersLock) {
  TempFolder folder;
  const fs::path file = folder.Path() / "runs.jsonl";
  // A separate descriptor takes an exclusive flock on the file, the lock AppendLineLocked is
  // expected to wait for.
  const int holder = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  // The append runs on another thread so this one can watch it block.
  auto append = std::async(std::launch::async, [&] {
    std::string error;
    return platform::AppendLineLocked(file, "line", error);
  });
  // Still unfinished after 300ms with the file empty: the writer waited instead of writing past
  // the lock.
  EXPECT_EQ(append.wait_for(300ms), std::future_status::timeout);
  EXPECT_EQ(ReadAll(file), "");
  // Closing the descriptor releases its flock; get then waits for the append and returns its
  // result.
  close(holder);
  EXPECT_TRUE(append.get());
  EXPECT_EQ(ReadAll(file), "line\n");
}

// Starts the program at the path words[0] with words as its argv, returning the child's pid or -1
// if posix_spawn fails; no PATH search is done.
pid_t Spawn(const std::vector<std::string>& words) {
  // argv needs char* to mutable text, so the words are copied into strings that live until
  // posix_spawn returns.
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (auto& word : copy) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// Twenty processes appending at once, as twenty copies on one bench do:
// every record arrives exactly once, each on a whole line of its own.
TEST(RunLogFile, TwentyProcessesAppendWholeLines) {
  constexpr int kWriters = 20;
  constexpr int kRecordsEach = 50;
  TempFolder folder;
  const fs::path file = folder.Path() / "runs.jsonl";
  std::vector<pid_t> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    // Each child gets the log file, its writer number and how many records to append.
    const pid_t pid = Spawn({VESSA_RUN_LOG_WRITER, file.string(), std::to_string(writer),
                             std::to_string(kRecordsEach)});
    ASSERT_GT(pid, 0);
    writers.push_back(pid);
  }
  // Every child is reaped before the file is read, so all appends have ended; each must exit with
  // status 0.
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << pid;
  }

  // Maps each line the writers should produce, rebuilt with the same WriterRecord, to how many
  // times it was seen.
  std::map<std::string, int> expected;
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int index = 0; index < kRecordsEach; ++index) {
      expected[RunRecordJson(WriterRecord(writer, index))] = 0;
    }
  }
  const std::string text = ReadAll(file);
  ASSERT_FALSE(text.empty());
  // A final newline shows no record was left cut short at the end.
  EXPECT_EQ(text.back(), '\n');
  const auto lines = Lines(text);
  // 20 writers times 50 records gives 1000 lines.
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(kWriters * kRecordsEach));
  std::size_t strangers = 0;
  for (const std::string& line : lines) {
    const auto found = expected.find(line);
    // A line matching no record is a stranger: two records mixed together or one split apart.
    if (found == expected.end()) {
      ++strangers;
    } else {
      ++found->second;
    }
  }
  EXPECT_EQ(strangers, 0u) << "lines that are no whole record";
  // Seeing each line exactly once catches both lost and repeated records; only 60 characters are
  // printed to keep failures short.
  for (const auto& [line, seen] : expected) {
    EXPECT_EQ(seen, 1) << line.substr(0, 60);
  }
}

// ---- Where the log lives by default ---------------------------------------

using Environment = std::map<std::string, std::string>;

// rules chooses which variables apply; environment is everything the lookup can see.
struct PathCase {
  const char* name;
  platform::DataFolderRules rules;
  Environment environment;
  fs::path expected;  // empty: no log folder
};

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << c.name;
}

class RunLogPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(RunLogPath, ComesFromTheUsersDataFolder) {
  const PathCase& c = GetParam();
  // Answers only from the case's map, so the real environment cannot change the result; a missing
  // name gives nullopt, while an empty value comes back as an empty path.
  const auto lookup = [&](const char* name) -> std::optional<fs::path> {
    const auto found = c.environment.find(name);
    if (found == c.environment.end()) return std::nullopt;
    return fs::path(found->second);
  };
  EXPECT_EQ(platform::RunLogPathFrom(c.rules, lookup), c.expected);
}

constexpr auto kXdg = platform::DataFolderRules::kXdg;
constexpr auto kWindows = platform::DataFolderRules::kWindows;
// The part under the data folder shared by every case.
const fs::path kInData = fs::path("vessa-updater") / "runs.jsonl";

// Under XDG rules an absolute XDG_DATA_HOME wins; an empty or relative one falls back to HOME plus
// .local/share, and a relative HOME gives no path. Under Windows rules LOCALAPPDATA wins, a UNC
// path counting as absolute, else USERPROFILE plus AppData\Local; a relative LOCALAPPDATA with no
// profile gives none, and HOME, though set, is not used.
INSTANTIATE_TEST_SUITE_P(
    Rules, RunLogPath,
    ::testing::Values(
        PathCase{.name = "XDG_DATA_HOME",
                 .rules = kXdg,
                 .environment = {{"XDG_DATA_HOME", "/srv/data"}, {"HOME", "/home/op"}},
                 .expected = "/srv/data/vessa-updater/runs.jsonl"},
        PathCase{.name = "HOME without XDG_DATA_HOME",
                 .rules = kXdg,
                 .environment = {{"HOME", "/home/op"}},
                 .expected = "/home/op/.local/share/vessa-updater/runs.jsonl"},
        PathCase{.name = "an empty XDG_DATA_HOME",
                 .rules = kXdg,
                 .environment = {{"XDG_DATA_HOME", ""}, {"HOME", "/home/op"}},
                 .expected = "/home/op/.local/share/vessa-updater/runs.jsonl"},
        PathCase{.name = "a relative XDG_DATA_HOME",
                 .rules = kXdg,
                 .environment = {{"XDG_DATA_HOME", "data"}, {"HOME", "/home/op"}},
                 .expected = "/home/op/.local/share/vessa-updater/runs.jsonl"},
        PathCase{.name = "neither", .rules = kXdg, .environment = {{"HOME", "op"}}, .expected = ""},
        PathCase{
            .name = "LOCALAPPDATA",
            .rules = kWindows,
            .environment = {{"LOCALAPPDATA", R"(C:\Users\op\AppData\Local)"}, {"HOME", "/home/op"}},
            .expected = fs::path(R"(C:\Users\op\AppData\Local)") / kInData},
        PathCase{.name = "USERPROFILE without LOCALAPPDATA",
                 .rules = kWindows,
                 .environment = {{"USERPROFILE", R"(D:\Profiles\op)"}},
                 .expected = fs::path(R"(D:\Profiles\op)") / "AppData" / "Local" / kInData},
        PathCase{.name = "a network profile",
                 .rules = kWindows,
                 .environment = {{"LOCALAPPDATA", R"(\\server\op\Local)"}},
                 .expected = fs::path(R"(\\server\op\Local)") / kInData},
        PathCase{.name = "a relative LOCALAPPDATA, no profile",
                 .rules = kWindows,
                 .environment = {{"LOCALAPPDATA", R"(AppData\Local)"}, {"HOME", "/home/op"}},
                 .expected = ""}),
    vessa::testing::NameOfCase());

}  // namespace
}  // namespace vessa::engine::testing
