// Starting a run from the UI thread, and closing the window during one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>

#include "engine/engine_timings.h"
#include "resources/string_table.h"
#include "tests/engine/engine_rig.h"
#include "tests/support/case_name.h"

namespace vessa::engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using unit::CommandKind;
using vessa::testing::NameOfCase;

// A session given no timings waits the real times: each command's wait, as
// the run tells it, and the pauses, which a run can only make longer.
TEST(DefaultTimings, ARunWaitsTheRealTimes) {
  // One erase refused once, so that a copy goes out after the retry pause.
  UnitRig rig(WithFaults({"erase:1:error=3"}, true));
  RecordingUi ui;
  UpdateSession session(ui, rig.Driver());
  RunOnce(session);
  ASSERT_THAT(ui.Errors(), IsEmpty());

  std::map<Command, std::set<std::chrono::milliseconds::rep>> waits;
  for (const auto& await : ui.AwaitDetails()) waits[await.command].insert(await.wait.count());
  using Waits = std::set<std::chrono::milliseconds::rep>;
  EXPECT_EQ(waits[Command::kIdentityRequest], Waits{30000});
  EXPECT_EQ(waits[Command::kEnterUpdate], Waits{30000});
  EXPECT_EQ(waits[Command::kBootAreaRead], Waits{60000});
  EXPECT_EQ(waits[Command::kErase], Waits{60000});
  EXPECT_EQ(waits[Command::kWriteChunk], Waits{1000});
  EXPECT_EQ(waits[Command::kFinish], Waits{30000});

  // From each command's send to the next: its answer, then the pause.
  const auto awaits = ui.AwaitDetails();
  const auto gapAfter = [&](Command command, std::int32_t copy) {
    for (std::size_t i = 0; i + 1 < awaits.size(); ++i) {
      if (awaits[i].command == command && awaits[i].copy == copy) {
        return awaits[i + 1].at - awaits[i].at;
      }
    }
    ADD_FAILURE() << "no copy " << copy << " of command " << static_cast<int>(command);
    return std::chrono::steady_clock::duration::zero();
  };
  EXPECT_GE(gapAfter(Command::kEnterUpdate, 1), 500ms);
  EXPECT_GE(gapAfter(Command::kErase, 1), 100ms);
}

struct PortFailureCase {
  const char* name;
  std::int32_t inSelection;
  std::int32_t outSelection;
  int expectedError;
};

// Test listings show the case, not its bytes.
void PrintTo(const PortFailureCase& c, std::ostream* os) {
  *os << c.name;
}

class StartUpdatePortFailure : public ::testing::TestWithParam<PortFailureCase> {};

TEST_P(StartUpdatePortFailure, ShowsTheMessageAndLeavesControlsAlone) {
  const auto& c = GetParam();
  UnitRig rig;
  RecordingUi ui;
  ui.inSelection = c.inSelection;
  ui.outSelection = c.outSelection;
  UpdateSession session(ui, rig.Driver(), GenerousTimings());
  session.StartReplyDispatcher();
  session.StartUpdate();
  EXPECT_THAT(ui.Calls(), ElementsAre("error:" + std::to_string(c.expectedError)));
  EXPECT_FALSE(session.UpdateInProgress());
  EXPECT_FALSE(session.WorkerRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Ports, StartUpdatePortFailure,
    ::testing::Values(
        PortFailureCase{
            .name = "NoOutputSelected", .inSelection = 0, .outSelection = -1, .expectedError = 113},
        PortFailureCase{
            .name = "NoSuchOutput", .inSelection = 0, .outSelection = 7, .expectedError = 113},
        PortFailureCase{
            .name = "NoInputSelected", .inSelection = -1, .outSelection = 0, .expectedError = 110}),
    NameOfCase());

TEST(StartUpdate, IdentityRequestThatCannotBeSentReportsTheOutputPort) {
  UnitRig rig;
  RefusingSendDriver driver(rig.Driver(), [](std::span<const std::uint8_t>) { return true; });
  RecordingUi ui;
  UpdateSession session(ui, driver, GenerousTimings());
  RunOnce(session);
  EXPECT_THAT(ui.Errors(), ElementsAre("error:113"));
  EXPECT_EQ(ui.Calls().back(), "restore");
}

TEST(StartUpdate, LocksTheControlsInOrderBeforeTheRun) {
  UnitRig rig(WithFaults({"identity:1:error=5"}));
  RecordingUi ui;
  UpdateSession session(ui, rig.Driver(), GenerousTimings());
  RunOnce(session);
  const auto calls = ui.Calls();
  ASSERT_GE(calls.size(), 5u);
  EXPECT_THAT(
      std::vector(calls.begin(), calls.begin() + 5),
      ElementsAre("enable:1000:0", "enable:1001:0", "enable:1:0", "enable:1004:0", "step:0/10"));
}

TEST(StartUpdate, ExecuteDuringARunShowsInProgressAndTheRunGoesOn) {
  UnitRig rig(WithFaults({"identity:1:delay=300"}));
  RecordingUi ui;
  UpdateSession session(ui, rig.Driver(), GenerousTimings());
  session.StartReplyDispatcher();
  session.StartUpdate();
  ASSERT_TRUE(rig.AwaitCount(CommandKind::kIdentity, 1));
  session.StartUpdate();
  EXPECT_THAT(ui.Errors(), ElementsAre("error:109"));
  // The run gets its answer and carries on: the next command reaches the unit.
  EXPECT_TRUE(rig.AwaitCount(CommandKind::kEnter, 1));
  session.OnDestroy();
  session.JoinWorker();
  EXPECT_THAT(ui.Errors(), ElementsAre("error:109"));
}

TEST(StartUpdate, SecondRunAfterAFailedOneStartsAfresh) {
  UnitRig rig(WithFaults({"identity:1:error=5"}));
  RecordingUi ui;
  UpdateSession session(ui, rig.Driver(), GenerousTimings());
  RunOnce(session);
  session.StartUpdate();  // reopens the ports; identity answers this time
  ASSERT_TRUE(rig.AwaitCount(CommandKind::kEnter, 1));
  session.OnDestroy();
  session.JoinWorker();
  EXPECT_THAT(ui.Errors(), ElementsAre("error:105"));
}

// Closing the window while the worker waits for each kind of answer.
struct WaitCase {
  const char* name;
  CommandKind kind;
  const char* dropRule;  // leaves the run waiting for that answer
};

void PrintTo(const WaitCase& c, std::ostream* os) {
  *os << c.name;
}

class CloseDuringWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(CloseDuringWait, EndsQuietly) {
  const WaitCase& c = GetParam();
  UnitRig rig(WithFaults({c.dropRule}));
  RecordingUi ui;
  UpdateSession session(ui, rig.Driver(), GenerousTimings());
  session.StartReplyDispatcher();
  session.StartUpdate();
  ASSERT_TRUE(rig.AwaitCount(c.kind, 1));
  const std::size_t callsBeforeClose = ui.Calls().size();
  session.OnDestroy();
  session.JoinWorker();
  EXPECT_THAT(ui.Errors(), IsEmpty());
  // At most the calls the worker was already making after its send.
  EXPECT_LE(ui.Calls().size(), callsBeforeClose + 2);
  for (const auto& call : ui.Calls()) EXPECT_NE(call, "restore");
  EXPECT_FALSE(session.WorkerRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Waits, CloseDuringWait,
    ::testing::Values(
        WaitCase{.name = "Identity", .kind = CommandKind::kIdentity, .dropRule = "identity:1:drop"},
        WaitCase{.name = "EnterUpdate", .kind = CommandKind::kEnter, .dropRule = "enter:1:drop"},
        WaitCase{.name = "BootRead", .kind = CommandKind::kRead, .dropRule = "read:1:drop"},
        WaitCase{.name = "Erase", .kind = CommandKind::kErase, .dropRule = "erase:1:drop"},
        WaitCase{.name = "Chunk", .kind = CommandKind::kWrite, .dropRule = "write:1:drop"}),
    NameOfCase());

TEST(CloseDuringWait, DestroyingTheSessionMidRunEndsTheWorker) {
  UnitRig rig(WithFaults({"write:1:drop"}));
  RecordingUi ui;
  {
    UpdateSession session(ui, rig.Driver(), GenerousTimings());
    session.StartReplyDispatcher();
    session.StartUpdate();
    ASSERT_TRUE(rig.AwaitCount(CommandKind::kWrite, 1));
  }
  EXPECT_THAT(ui.Errors(), IsEmpty());
}

}  // namespace
}  // namespace vessa::engine::testing
