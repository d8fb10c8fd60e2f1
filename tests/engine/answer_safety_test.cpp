// Answers that come late, twice, garbled or not at all, sends the port
// refuses, and a copy that serves one unit after another: a run either
// completes with every image in place or ends with the error text of what went wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "protocol/messages.h"
#include "resources/string_table.h"
#include "tests/engine/engine_rig.h"
#include "tests/support/case_name.h"

namespace vessa::engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using unit::CommandKind;
using vessa::testing::NameOfCase;

constexpr int kCompletes = 0;

std::string Completed() {
  return "status:" + std::string(resources::LoadString(resources::kIdsUpdateCompleted));
}

// The run's end as the operator sees it: the error box, or the completed text
// followed by the restored controls.
void ExpectEnd(const RecordingUi& ui, int expectedError) {
  const auto calls = ui.Calls();
  ASSERT_GE(calls.size(), 2u);
  if (expectedError == kCompletes) {
    EXPECT_THAT(ui.Errors(), IsEmpty());
    ASSERT_GE(calls.size(), 3u);
    EXPECT_THAT(std::vector(calls.end() - 3, calls.end()),
                ElementsAre(Completed(), "restore", "execute:0"));
  } else {
    EXPECT_THAT(ui.Errors(), ElementsAre("error:" + std::to_string(expectedError)));
    EXPECT_THAT(std::vector(calls.end() - 2, calls.end()),
                ElementsAre("error:" + std::to_string(expectedError), "restore"));
  }
}

EngineTimings WithChunkWait(std::chrono::milliseconds wait) {
  return ShortWait(&EngineTimings::writeChunkWait, wait);
}

struct AnswerOrderCase {
  const char* name;
  std::vector<std::string> faults;
  EngineTimings timings;
  int expectedError;  // kCompletes: completed with every image in place
  // Time the unit takes for each command before it answers, as a real one does.
  std::chrono::milliseconds serviceTime = 1ms;
};

void PrintTo(const AnswerOrderCase& c, std::ostream* os) {
  *os << c.name;
}

class AnswerOrder : public ::testing::TestWithParam<AnswerOrderCase> {};

// A fresh unit, so every image must land for the run to count as complete.
TEST_P(AnswerOrder, EndsAsTheAnswersDecide) {
  const AnswerOrderCase& c = GetParam();
  unit::UnitOptions options = WithFaults(c.faults);
  for (const auto kind : {CommandKind::kIdentity, CommandKind::kEnter, CommandKind::kRead,
                          CommandKind::kErase, CommandKind::kWrite, CommandKind::kFinish}) {
    options.serviceTime[kind] = c.serviceTime;
  }
  UnitRig rig(std::move(options));
  RecordingUi ui;
  UpdateSession session(ui, rig.Driver(), c.timings);
  RunOnce(session);

  ExpectEnd(ui, c.expectedError);
  if (c.expectedError == kCompletes) {
    EXPECT_EQ(rig.Unit().FirstImageNotInPlace(), std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(
    LateLostAndOutOfTurn, AnswerOrder,
    ::testing::Values(
        // Chunk 2's answer comes after its wait, while its re-sent copy is
        // out; a later chunk is refused and must be sent again.
        AnswerOrderCase{.name = "LateAnswerThenARefusedChunk",
                        .faults = {"write:2:delay=450", "write:10:error=3"},
                        .timings = WithChunkWait(300ms),
                        .expectedError = kCompletes,
                        .serviceTime = 3ms},
        // The late answer is an error; the re-sent copy's answer is a success.
        AnswerOrderCase{.name = "LateErrorThenSuccessForTheResentCopy",
                        .faults = {"write:2:error=3,delay=450", "write:12:error=3"},
                        .timings = WithChunkWait(300ms),
                        .expectedError = kCompletes},
        // A unit that answers at once: the late answer and the re-sent copy's
        // reach the dispatcher together, and are still two answers.
        AnswerOrderCase{.name = "TwoAnswersInOneDispatcherPass",
                        .faults = {"write:2:error=3,delay=450", "write:12:error=3"},
                        .timings = WithChunkWait(300ms),
                        .expectedError = kCompletes,
                        .serviceTime = 0ms},
        // The unit stalls on one copy; the copies re-sent meanwhile queue
        // behind it, so every answer for that chunk arrives after its wait.
        AnswerOrderCase{.name = "SeveralCopiesAllAnsweredLate",
                        .faults = {"write:2:delay=700", "write:12:error=3"},
                        .timings = WithChunkWait(300ms),
                        .expectedError = kCompletes},
        // The enter-update command is answered twice; the second answer comes
        // in the pause after it, when nothing is owed, and must not end the
        // boot-area read's wait.
        AnswerOrderCase{.name = "AnAnswerWithNothingOwed",
                        .faults = {"enter:1:duplicate", "read:1:delay=200", "write:10:error=3"},
                        .timings =
                            [] {
                              EngineTimings t = GenerousTimings();
                              t.enterUpdatePause = 2s;
                              return t;
                            }(),
                        .expectedError = kCompletes},
        // Every copy refused after a late answer: the error text, not a
        // completion.
        AnswerOrderCase{.name = "LateAnswerThenAChunkRefusedForGood",
                        .faults = {"write:2:delay=450", "write:5-40:error=3"},
                        .timings = WithChunkWait(300ms),
                        .expectedError = resources::kIdsTransferError}),
    NameOfCase());

// A result byte of 0xFF, which no well-formed message carries, answering each
// kind of command: it is the unit's error, never the window closing, so the
// run always ends in the open with its controls back.
struct GarbledResultCase {
  const char* name;
  std::string fault;
  int expectedError;
};

void PrintTo(const GarbledResultCase& c, std::ostream* os) {
  *os << c.name;
}

class GarbledResult : public ::testing::TestWithParam<GarbledResultCase> {};

TEST_P(GarbledResult, IsAnErrorAnswer) {
  const GarbledResultCase& c = GetParam();
  UnitRig rig(WithFaults({c.fault}, true));
  RecordingUi ui;
  UpdateSession session(ui, rig.Driver(), GenerousTimings());
  RunOnce(session);
  ExpectEnd(ui, c.expectedError);
  EXPECT_FALSE(session.UpdateInProgress());
}

INSTANTIATE_TEST_SUITE_P(
    EachWait, GarbledResult,
    ::testing::Values(
        GarbledResultCase{.name = "Identity",
                          .fault = "identity:1:error=255",
                          .expectedError = resources::kIdsIllegalDevice},
        GarbledResultCase{.name = "EnterUpdate",
                          .fault = "enter:1:error=255",
                          .expectedError = resources::kIdsTransferError},
        GarbledResultCase{.name = "BootRead",
                          .fault = "read:1:error=255",
                          .expectedError = resources::kIdsTransferError},
        GarbledResultCase{
            .name = "EraseIsSentAgain", .fault = "erase:1:error=255", .expectedError = kCompletes},
        GarbledResultCase{
            .name = "ChunkIsSentAgain", .fault = "write:1:error=255", .expectedError = kCompletes},
        GarbledResultCase{
            .name = "Finish", .fault = "finish:1:error=255", .expectedError = kCompletes}),
    NameOfCase());

// One copy of the updater, one unit after another: nothing the first run
// left behind may decide the second.
TEST(SecondUnit, BootCheckNeverPassesOnWhatAnEarlierRunReadBack) {
  // The first unit holds the images, so its run reads back the boot tag. The
  // second is blank and answers the read without data.
  TwoUnitRig rig(WithFaults({}, true), WithFaults({"read:1:nodata"}));
  RecordingUi firstUi;
  RecordingUi secondUi;
  {
    UpdateSession session(firstUi, rig.Driver(), GenerousTimings());
    RunOnce(session);
  }
  ExpectEnd(firstUi, kCompletes);

  secondUi.inSelection = secondUi.outSelection = 1;
  UpdateSession session(secondUi, rig.Driver(), GenerousTimings());
  RunOnce(session);
  ExpectEnd(secondUi, resources::kIdsTransferError);
  EXPECT_EQ(rig.Second().Count(CommandKind::kErase), 0u);
}

// One session updates the first unit to completion, then the second.
void UpdateFirstThenSecond(RecordingUi& ui, UpdateSession& session) {
  RunOnce(session);
  ExpectEnd(ui, kCompletes);
  ui.inSelection = ui.outSelection = 1;
  session.StartUpdate();
  session.JoinWorker();
}

TEST(SecondUnit, ReadBackOfTheSameSessionIsNotReused) {
  TwoUnitRig rig(WithFaults({}, true), WithFaults({"read:1:nodata"}));
  RecordingUi ui;
  UpdateSession session(ui, rig.Driver(), GenerousTimings());
  UpdateFirstThenSecond(ui, session);
  EXPECT_THAT(ui.Errors(), ElementsAre("error:" + std::to_string(resources::kIdsTransferError)));
  EXPECT_EQ(rig.Second().Count(CommandKind::kErase), 0u);
}

TEST(SecondUnit, AStaleIdentityIsNeverAdopted) {
  // The second unit answers the identity request with a plain acknowledgement.
  TwoUnitRig rig(WithFaults({}, true), WithFaults({"identity:1:error=0"}));
  RecordingUi ui;
  UpdateSession session(ui, rig.Driver(), GenerousTimings());
  UpdateFirstThenSecond(ui, session);
  EXPECT_THAT(ui.Errors(), ElementsAre("error:" + std::to_string(resources::kIdsIllegalDevice)));
  EXPECT_EQ(rig.Second().Count(CommandKind::kEnter), 0u);
}

// Sends the port refuses count at once: every wait here is an hour, so a
// run that waited for an answer to a copy that never left would never end.
struct RefusedSendCase {
  const char* name;
  std::uint8_t command;    // device command byte whose sends are refused
  std::uint32_t refusals;  // how many of them, from the first
  int expectedError;
};

void PrintTo(const RefusedSendCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedSend : public ::testing::TestWithParam<RefusedSendCase> {};

TEST_P(RefusedSend, CountsAsThatAttemptsFailureWithoutAWait) {
  const RefusedSendCase& c = GetParam();
  UnitRig rig(WithFaults({}, true));
  std::atomic<std::uint32_t> refused{0};
  RefusingSendDriver driver(rig.Driver(), [&](std::span<const std::uint8_t> m) {
    const bool device = m.size() > protocol::kCommandOffset && m[1] == protocol::kDeviceFamily;
    if (!device || m[protocol::kCommandOffset] != c.command) return false;
    return refused.fetch_add(1) < c.refusals;
  });
  EngineTimings t = GenerousTimings();
  t.identityWait = t.enterUpdateWait = t.finishWait = 1h;
  t.bootReadWait = t.eraseWait = t.writeChunkWait = 1h;
  RecordingUi ui;
  UpdateSession session(ui, driver, t);
  RunOnce(session);
  ExpectEnd(ui, c.expectedError);
}

INSTANTIATE_TEST_SUITE_P(
    EachCommand, RefusedSend,
    ::testing::Values(RefusedSendCase{.name = "EnterUpdate",
                                      .command = protocol::kEnterUpdate,
                                      .refusals = 1,
                                      .expectedError = resources::kIdsTimeOut1},
                      RefusedSendCase{.name = "BootRead",
                                      .command = protocol::kRead,
                                      .refusals = 1,
                                      .expectedError = resources::kIdsTransferError},
                      RefusedSendCase{.name = "Erase",
                                      .command = protocol::kErase,
                                      .refusals = 1,
                                      .expectedError = resources::kIdsTimeOut3},
                      RefusedSendCase{.name = "ChunkEveryTime",
                                      .command = protocol::kWrite,
                                      .refusals = 32,
                                      .expectedError = resources::kIdsTimeOut2},
                      RefusedSendCase{.name = "ChunkThreeTimesThenSent",
                                      .command = protocol::kWrite,
                                      .refusals = 3,
                                      .expectedError = kCompletes},
                      RefusedSendCase{.name = "Finish",
                                      .command = protocol::kFinish,
                                      .refusals = 1,
                                      .expectedError = resources::kIdsTransferError}),
    NameOfCase());

// The trace shows the wire's order: no answer appears before the command it
// answers, so at every line the answers seen never outnumber the commands.
TEST(WireTrace, NeverShowsAnAnswerBeforeItsCommand) {
  UnitRig rig(WithFaults({}, true));
  RecordingUi ui;
  std::mutex mutex;
  std::vector<TraceDirection> lines;
  UpdateSession session(ui, rig.Driver(), GenerousTimings());
  session.SetMessageTrace([&](TraceDirection direction, std::span<const std::uint8_t>) {
    std::lock_guard lock(mutex);
    lines.push_back(direction);
  });
  RunOnce(session);
  ExpectEnd(ui, kCompletes);

  std::lock_guard lock(mutex);
  std::size_t sent = 0;
  std::size_t received = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    (lines[i] == TraceDirection::kSent ? sent : received) += 1;
    ASSERT_LE(received, sent) << "line " << i;
  }
  EXPECT_EQ(received, sent);
}

}  // namespace
}  // namespace vessa::engine::testing
