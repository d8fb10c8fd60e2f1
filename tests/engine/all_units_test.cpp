// vessa-updater-cli --all against several virtual units at once on one
// loopback driver: which units it finds, the numbers it holds, a unit whose
// number another copy holds, a unit that fails, and a stop.
#include "tools/updater_cli/all_units.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/file_instance_lock.h"
#include "tests/engine/engine_rig.h"
#include "tools/updater_cli/cli_options.h"

namespace vessa::cli {
namespace {

namespace fs = std::filesystem;
using engine::testing::GenerousTimings;
using engine::testing::WithFaults;
using unit::CommandKind;
using vessa::testing::WithPlanImages;

// A port name outside ASCII, so that FindUnits, the plain output and the summary table are all
// checked with multibyte text.
const std::string kJapaneseName =
    "USB \xE3\x82\xAA\xE3\x83\xBC\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xAA "
    "\xE3\x83\x87\xE3\x83\x90\xE3\x82\xA4\xE3\x82\xB9";

TEST(FindUnits, TakesEachInstancesPreselectedPorts) {
  const std::vector<std::string> inputs = {"Midi Through", "ORVANE Vessa Series",
                                           kJapaneseName + " (2)", "USB Audio Device (7)",
                                           "ORVANE Vessa Series (21)"};
  const std::vector<std::string> outputs = {"ORVANE Vessa Series", kJapaneseName + " (2)",
                                            "Midi Through", "ORVANE Vessa Series (9)"};
  // Units are matched by the instance number in a trailing " (n)", and a bare name counts as 1.
  // Inputs and outputs come in different orders, yet the result is ordered 1, 2, 7, 9. Midi
  // Through and instance 21 yield no unit, since only four are returned.
  const auto units = FindUnits(inputs, outputs);
  ASSERT_EQ(units.size(), 4u);
  EXPECT_EQ(units[0].instance, 1);
  EXPECT_EQ(units[0].outPort, "ORVANE Vessa Series");
  EXPECT_EQ(units[1].instance, 2);
  EXPECT_EQ(units[1].inPort, kJapaneseName + " (2)");
  // Half a pair is found, to be reported rather than quietly left out.
  EXPECT_EQ(units[2].instance, 7);
  EXPECT_EQ(units[2].outPort, "");
  EXPECT_EQ(units[3].instance, 9);
  EXPECT_EQ(units[3].inPort, "");
}

TEST(AllOption, TakesNoSingleUnitOptions) {
  // Each set pairs --all with one option meant for a single unit or mode, in either position and
  // in both the "--in 0" and "--out=1" spellings; only --log may go with it.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--all", "--simulate"},
                                               {"--all", "--in", "0"},
                                               {"--out=1", "--all"},
                                               {"--all", "--trace", "t.txt"},
                                               {"--all", "--list"}}) {
    std::string error;
    EXPECT_FALSE(ParseCliOptions(args, error)) << args.back();
    EXPECT_NE(error.find("--all takes no"), std::string::npos) << error;
  }
  std::string error;
  const auto options = ParseCliOptions({"--all", "--log", "runs.jsonl"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->all);
}

fs::path NewFolder() {
  // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable buffer; each
  // fixture gets its own folder and lock directory.
  std::string pattern = (fs::temp_directory_path() / "vessa-all-units-XXXXXX").string();
  fs::path folder = mkdtemp(pattern.data());
  fs::create_directories(folder / "locks");
  return folder;
}

class AllUnits : public ::testing::Test {
 protected:
  // A port on the same driver that is not a unit, so every run must pass over it as FindUnits
  // does.
  AllUnits() { rig_.AddSilentDevice("Midi Through"); }
  ~AllUnits() override {
    if (out_) std::fclose(out_);
    fs::remove_all(folder_);
  }

  unit::VirtualUnit& AddUnit(const std::string& name, unit::UnitOptions options = {}) {
    return rig_.AddUnit(name, std::move(options));
  }

  // Another copy of the updater: a dialog holding its number.
  std::unique_ptr<platform::FileInstanceLock> OtherCopy() {
    // Shares folder_/locks with locks_, so it contends for instance numbers with the run as a
    // separate process would.
    return std::make_unique<platform::FileInstanceLock>(folder_ / "locks");
  }

  // When terminal is true, progress is redrawn in place. The default waitForStopOrEnd polls every
  // 5 ms until every run has ended and returns false, meaning no stop; AStopEndsEveryRun replaces
  // it.
  AllUnitsSetup RunSetup(bool terminal = false) {
    out_ = std::tmpfile();
    AllUnitsSetup setup;
    setup.driver = &rig_.Driver();
    setup.locks = &locks_;
    setup.out = out_;
    setup.terminal = terminal;
    setup.runLog = folder_ / "runs.jsonl";
    setup.timings = GenerousTimings();
    setup.waitForStopOrEnd = [](const std::function<bool()>& allEnded) {
      while (!allEnded()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return false;
    };
    return setup;
  }

  // Flushes and rewinds the temporary file so everything the run printed is read from its start;
  // RunSetup must have been called first to set out_.
  std::string Output() {
    std::fflush(out_);
    std::rewind(out_);
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, out_)) > 0;) {
      text.append(buffer, got);
    }
    return text;
  }

  std::vector<std::string> LogLines() const {
    std::ifstream in(folder_ / "runs.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // First: what runs on the devices goes before them.
  vessa::testing::LoopbackRig rig_;
  const fs::path folder_ = NewFolder();
  std::FILE* out_ = nullptr;
  // Declared after folder_, because members initialise in declaration order and this lock needs
  // the folder's path.
  platform::FileInstanceLock locks_{folder_ / "locks"};
};

TEST_F(AllUnits, UpdatesEveryUnitSideBySideAndSkipsANumberHeldElsewhere) {
  unit::VirtualUnit& first = AddUnit("ORVANE Vessa Series");
  // Erases 1 to 7 are answered with an error, so this unit ends in the transfer error after
  // exactly seven erase attempts, as counted below.
  unit::VirtualUnit& refusing = AddUnit("USB Audio Device (2)", WithFaults({"erase:1-7:error=5"}));
  unit::VirtualUnit& held = AddUnit("ORVANE Vessa Series (3)");
  unit::VirtualUnit& fourth = AddUnit(kJapaneseName + " (4)");
  const auto dialog = OtherCopy();
  // Taking number 3 first makes the run skip that unit without sending it a single command.
  ASSERT_TRUE(dialog->TryAcquire(platform::InstanceName(3)));

  const AllUnitsResult result = UpdateAllUnits(RunSetup());

  EXPECT_FALSE(result.stopAsked);
  ASSERT_EQ(result.units.size(), 4u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"ORVANE Vessa Series", "completed"},
      {"USB Audio Device (2)", "Transfer error occurred."},
      {"ORVANE Vessa Series (3)", "skipped: instance 3 is held by another copy"},
      {kJapaneseName + " (4)", "completed"},
  };
  for (std::size_t index = 0; index < expected.size(); ++index) {
    EXPECT_EQ(result.units[index].unit, expected[index].first);
    EXPECT_EQ(result.units[index].result, expected[index].second);
    EXPECT_EQ(result.units[index].completed, expected[index].second == "completed");
    // Only the skipped unit at index 2 has no duration; the summary table shows "-" for it.
    EXPECT_EQ(result.units[index].duration.has_value(), index != 2);
  }
  EXPECT_EQ(first.FirstImageNotInPlace(), std::nullopt);
  EXPECT_EQ(fourth.FirstImageNotInPlace(), std::nullopt);
  EXPECT_EQ(refusing.Count(CommandKind::kErase), 7u);
  EXPECT_EQ(held.Count(CommandKind::kIdentity), 0u) << "the held unit was touched";

  // The numbers of the units it updated are held as a dialog holds its own.
  EXPECT_EQ(platform::AcquireInstanceNumber(*OtherCopy()), 5);

  const auto log = LogLines();
  // One log line per unit that ran: three, none for the skipped unit.
  ASSERT_EQ(log.size(), 3u);
  for (const char* instance : {R"j("instance":1,)j", R"j("instance":2,)j", R"j("instance":4,)j"}) {
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [&](const std::string& line) {
                              return line.find(instance) != std::string::npos;
                            }),
              1)
        << instance;
  }

  // Plain lines, each starting with its unit's port name.
  std::istringstream lines(Output());
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [&](const auto& unit) {
      return line.starts_with(unit.first + ": ");
    })) << line;
  }
  // More lines than units, so the output is more than one result line each.
  EXPECT_GT(count, 4u);

  // The columns line up on a terminal, where each katakana takes two.
  const std::string table = SummaryTable(result.units);
  // The Unit column is 29 wide, since "ORVANE Vessa Series" has 19 characters plus 10 spaces. The
  // Result column is 45 wide: "completed" has 9 plus 36, and the 43-character skip text has 2
  // spaces after it.
  const std::regex rows(
      "Unit {25}Result {39}Duration\n"
      "ORVANE Vessa Series {10}completed {36}[0-9]+\\.[0-9] s\n"
      "USB Audio Device \\(2\\) {9}Transfer error occurred\\. {21}[0-9]+\\.[0-9] s\n"
      "ORVANE Vessa Series \\(3\\) {6}skipped: instance 3 is held by another copy  -\n" +
      kJapaneseName + " \\(4\\)  completed {36}[0-9]+\\.[0-9] s\n");
  EXPECT_TRUE(std::regex_match(table, rows)) << table;
}

TEST_F(AllUnits, OnATerminalRedrawsOneLinePerUnit) {
  AddUnit("ORVANE Vessa Series");
  AddUnit("ORVANE Vessa Series (2)", WithFaults({"identity:1:error=1"}));
  const AllUnitsResult result = UpdateAllUnits(RunSetup(true));
  ASSERT_EQ(result.units.size(), 2u);

  const std::string text = Output();
  // ESC [2A moves the cursor up two lines, one per unit, so each redraw writes over the previous
  // block.
  EXPECT_NE(text.find("\x1b[2A"), std::string::npos) << "never drawn over";
  // The last drawing: one line per unit, as each ended.
  const std::size_t last = text.rfind("\x1b[2A");
  // Keeps only the text from the last redraw, which holds the final state of both rows.
  std::istringstream rows(text.substr(last == std::string::npos ? 0 : last));
  std::vector<std::string> lines;
  for (std::string line; std::getline(rows, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u) << text;
  EXPECT_NE(lines[0].find("ORVANE Vessa Series      [10/10] Version update completed."),
            std::string::npos)
      << lines[0];
  // The second unit fails its identity check, so it stops at 0 of 10 with the illegal-device text.
  // The names are padded to 25 columns: 19 + 6 for the first name, 23 + 2 for this one.
  EXPECT_NE(lines[1].find("ORVANE Vessa Series (2)  [0/10] Error: Illegal device connected."),
            std::string::npos)
      << lines[1];
}

// A stop ends every run as closing its window does: each unit is left
// mid-update and on record as stopped.
TEST_F(AllUnits, AStopEndsEveryRun) {
  // Dropping each unit's first identity answer leaves both runs waiting, so the stop lands
  // mid-update.
  unit::VirtualUnit& first = AddUnit("ORVANE Vessa Series", WithFaults({"identity:1:drop"}));
  unit::VirtualUnit& second = AddUnit("ORVANE Vessa Series (2)", WithFaults({"identity:1:drop"}));
  AllUnitsSetup setup = RunSetup();
  // Stops once both units wait for their answer.
  setup.waitForStopOrEnd = [&](const std::function<bool()>&) {
    EXPECT_TRUE(vessa::testing::AwaitCount(first, CommandKind::kIdentity, 1));
    EXPECT_TRUE(vessa::testing::AwaitCount(second, CommandKind::kIdentity, 1));
    // Returning true reports a stop without waiting for any run to end.
    return true;
  };
  const AllUnitsResult result = UpdateAllUnits(setup);

  EXPECT_TRUE(result.stopAsked);
  ASSERT_EQ(result.units.size(), 2u);
  for (const UnitOutcome& unit : result.units) EXPECT_EQ(unit.result, "stopped") << unit.unit;
  // Stopped runs are still logged, one line each.
  EXPECT_EQ(LogLines().size(), 2u);
}

}  // namespace
}  // namespace vessa::cli
