// What an update run leaves on record, against the virtual unit: the unit's
// identity, the boot area, the result as the operator saw it, the re-sends
// and the time-outs the run took.
#include "engine/run_record.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/engine/engine_rig.h"

namespace vessa::engine::testing {
namespace {

using Clock = std::chrono::system_clock;

constexpr protocol::Identity kUnitV2 = unit::kDefaultUnitIdentity;
constexpr protocol::Identity kUnknownMember = {0x6E, 0x00, 0x03, 0x00};

struct RecordCase {
  const char* name;
  std::vector<std::string> faults;
  bool preload;
  protocol::Identity identity;
  EngineTimings timings;
  const char* result;
  std::optional<protocol::Identity> recordedIdentity;
  bool bootAreaWritten;
  std::int32_t resends;
  std::int32_t timeouts;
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
    ::testing::Values(RecordCase{"a fresh unit",
                                 {},
                                 false,
                                 kUnitV2,
                                 GenerousTimings(),
                                 kRunCompleted,
                                 kUnitV2,
                                 true,
                                 0,
                                 0},
                      // A lost chunk times out and is sent again; a refused one is sent again.
                      RecordCase{"a current unit, one chunk lost and one refused",
                                 {"write:3:drop", "write:5:error=7"},
                                 true,
                                 kUnitV2,
                                 ShortWait(&EngineTimings::writeChunkWait, kChunkWaitUnderTest),
                                 kRunCompleted,
                                 kUnitV2,
                                 false,
                                 2,
                                 1},
                      RecordCase{"the first erase refused every time",
                                 {"erase:1-7:error=5"},
                                 false,
                                 kUnitV2,
                                 GenerousTimings(),
                                 "Transfer error occurred.",
                                 kUnitV2,
                                 false,
                                 6,
                                 0},
                      // Erases 1 to 3 are the small region, image 133's and the boot area's.
                      RecordCase{"an erase refused after the boot area was rewritten",
                                 {"erase:4-10:error=5"},
                                 false,
                                 kUnitV2,
                                 GenerousTimings(),
                                 "Transfer error occurred.",
                                 kUnitV2,
                                 true,
                                 6,
                                 0},
                      RecordCase{"a silent unit",
                                 {"identity:1:drop"},
                                 false,
                                 kUnitV2,
                                 ShortWait(&EngineTimings::identityWait),
                                 "Time out error(1)",
                                 std::nullopt,
                                 false,
                                 0,
                                 1},
                      RecordCase{"a unit of another model",
                                 {},
                                 false,
                                 kUnknownMember,
                                 GenerousTimings(),
                                 "Illegal device connected.",
                                 kUnknownMember,
                                 false,
                                 0,
                                 0}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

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
