// What an update run leaves on record, against the virtual unit: the unit's
// identity, the boot area, the result as the operator saw it, the re-sends
// and the time-outs the run took.
#include "engine/run_record.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/engine/engine_rig.h"
#include "tests/support/case_name.h"

namespace vessa::engine::testing {
namespace {

using Clock = std::chrono::system_clock;

constexpr protocol::Identity kUnitV2 = unit::kDefaultUnitIdentity;
constexpr protocol::Identity kUnknownMember = {0x6E, 0x00, 0x03, 0x00};

struct RecordCase {
  const char* name;
  std::vector<std::string> faults = {};
  bool preload = false;
  protocol::Identity identity = kUnitV2;
  EngineTimings timings;
  const char* result;
  std::optional<protocol::Identity> recordedIdentity = std::nullopt;
  bool bootAreaWritten = false;
  std::int32_t resends = 0;
  std::int32_t timeouts = 0;
};

void PrintTo(const RecordCase& c, std::ostream* os) {
  *os << c.name;
}

// The session's record of one run, as it hands it on.
class RecordedRun {
 public:
  explicit RecordedRun(UpdateSession& session) {
    session.SetRunRecorder([this](const RunRecord& record) {
      ++calls_;
      record_ = record;
    });
  }
  // Read once the worker has been joined.
  int Calls() const { return calls_; }
  const RunRecord& Record() const { return record_; }

 private:
  int calls_ = 0;
  RunRecord record_;
};

class RunRecordOf : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RunRecordOf, TellsHowTheRunWent) {
  const RecordCase& c = GetParam();
  UnitRig rig(WithFaults(c.faults, c.preload, c.identity));
  RecordingUi ui;
  UpdateSession session(ui, rig.Driver(), c.timings);
  RecordedRun recorded(session);
  const auto before = Clock::now();
  RunOnce(session);
  const auto after = Clock::now();

  ASSERT_EQ(recorded.Calls(), 1);
  const RunRecord& record = recorded.Record();
  EXPECT_EQ(record.result, c.result);
  EXPECT_EQ(record.identity, c.recordedIdentity);
  EXPECT_EQ(record.bootAreaWritten, c.bootAreaWritten);
  EXPECT_EQ(record.resends, c.resends);
  EXPECT_EQ(record.timeouts, c.timeouts);
  EXPECT_EQ(record.inPort, unit::kDefaultUnitName);
  EXPECT_EQ(record.outPort, unit::kDefaultUnitName);
  EXPECT_EQ(record.instanceNumber, 0) << "the session knows no instance number";
  EXPECT_GE(record.start, before);
  EXPECT_LE(record.start + record.duration, after);
}

// The lost chunk costs one whole wait; every other chunk must never miss
// it, however busy the machine.
constexpr std::chrono::milliseconds kChunkWaitUnderTest{3000};

INSTANTIATE_TEST_SUITE_P(
    Runs, RunRecordOf,
    ::testing::Values(RecordCase{.name = "a fresh unit",
                                 .timings = GenerousTimings(),
                                 .result = kRunCompleted,
                                 .recordedIdentity = kUnitV2,
                                 .bootAreaWritten = true},
                      // A lost chunk times out and is sent again; a refused one is sent again.
                      RecordCase{
                          .name = "a current unit, one chunk lost and one refused",
                          .faults = {"write:3:drop", "write:5:error=7"},
                          .preload = true,
                          .timings = ShortWait(&EngineTimings::writeChunkWait, kChunkWaitUnderTest),
                          .result = kRunCompleted,
                          .recordedIdentity = kUnitV2,
                          .resends = 2,
                          .timeouts = 1},
                      RecordCase{.name = "the first erase refused every time",
                                 .faults = {"erase:1-7:error=5"},
                                 .timings = GenerousTimings(),
                                 .result = "Transfer error occurred.",
                                 .recordedIdentity = kUnitV2,
                                 .resends = 6},
                      // Erases 1 to 3 are the small region, image 133's and the boot area's.
                      RecordCase{.name = "an erase refused after the boot area was rewritten",
                                 .faults = {"erase:4-10:error=5"},
                                 .timings = GenerousTimings(),
                                 .result = "Transfer error occurred.",
                                 .recordedIdentity = kUnitV2,
                                 .bootAreaWritten = true,
                                 .resends = 6},
                      RecordCase{.name = "a silent unit",
                                 .faults = {"identity:1:drop"},
                                 .timings = ShortWait(&EngineTimings::identityWait),
                                 .result = "Time out error(1)",
                                 .timeouts = 1},
                      RecordCase{.name = "a unit of another model",
                                 .identity = kUnknownMember,
                                 .timings = GenerousTimings(),
                                 .result = "Illegal device connected.",
                                 .recordedIdentity = kUnknownMember}),
    vessa::testing::NameOfCase());

// Closing the window mid-run leaves the unit mid-update; the record says so.
TEST(RunRecordOf, ARunEndedByClosingIsStopped) {
  UnitRig rig(WithFaults({"identity:1:drop"}));
  RecordingUi ui;
  UpdateSession session(ui, rig.Driver(), GenerousTimings());
  RecordedRun recorded(session);
  session.StartReplyDispatcher();
  session.StartUpdate();
  ASSERT_TRUE(rig.AwaitCount(unit::CommandKind::kIdentity, 1));
  session.OnDestroy();
  session.JoinWorker();

  ASSERT_EQ(recorded.Calls(), 1);
  EXPECT_EQ(recorded.Record().result, kRunStopped);
  EXPECT_EQ(recorded.Record().timeouts, 0);
}

}  // namespace
}  // namespace vessa::engine::testing
