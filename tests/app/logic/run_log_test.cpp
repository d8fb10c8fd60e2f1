// The dialog keeps every run on record, with its own instance number, and
// the record is there before the operator dismisses the run's error box.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "logic_fixture.h"

namespace vessa::app::testing {
namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary folder for the run log, and removes the folder with its
// contents afterwards.
class RunLogOfTheDialog : public LogicFixture {
 protected:
  RunLogOfTheDialog() {
    // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer that data()
    // gives.
    std::string pattern = (fs::temp_directory_path() / "vessa-dialog-log-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
  }
  ~RunLogOfTheDialog() override { fs::remove_all(folder_); }

  // Reads the whole log; a file not yet written reads as empty.
  std::string LogText() const {
    std::ifstream in(folder_ / "runs.jsonl");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder_;
};

TEST_F(RunLogOfTheDialog, RecordsTheRunWithItsInstanceBeforeTheBoxIsDismissed) {
  rig_.AddSilentDevice("ORVANE Vessa Series (4)");
  Open(4, ShortIdentityWait());
  OnUi([&](MainDialogLogic& logic, FakeView&) {
    // Set in the same UI call before StartUpdate, so the log is in place when the run begins.
    logic.KeepRunLog(folder_ / "runs.jsonl");
    logic.StartUpdate();
  });
  ASSERT_TRUE(WaitForErrorBox());

  // Read while the error box is still open: one line for the one run, carrying the fields below.
  const std::string log = LogText();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  for (const char* field :
       {R"j("instance":4,)j", R"j("in_port":"ORVANE Vessa Series (4)",)j",
        R"j("out_port":"ORVANE Vessa Series (4)",)j", R"j("result":"Time out error(1)",)j"}) {
    EXPECT_NE(log.find(field), std::string::npos) << field << " in " << log;
  }
  // Lets the held worker end the run.
  DismissErrorBox();
}

}  // namespace
}  // namespace vessa::app::testing
