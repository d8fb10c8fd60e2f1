// Update runs against the virtual unit over the loopback driver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/update_plan.h"
#include "resources/firmware.h"
#include "resources/string_table.h"
#include "tests/engine/engine_rig.h"
#include "tests/support/case_name.h"
#include "tests/support/sysex.h"

namespace vessa::engine::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using unit::CommandKind;
using vessa::testing::NameOfCase;

// The bytes the plan sends of an image: its whole size, or the plan's length.
std::uint32_t PlannedBytes(std::int32_t imageId) {
  for (const PlanStep& step : UpdatePlan) {
    if (step.kind != kPlanWrite || step.imageId != imageId) continue;
    const auto bytes = PlannedImageBytes(imageId, step.length);
    return bytes ? static_cast<std::uint32_t>(bytes->size()) : 0;
  }
  return 0;
}

// Write commands on the wire for an image when no chunk is sent again.
std::uint32_t ChunksOf(std::int32_t imageId) {
  return (PlannedBytes(imageId) + kWriteChunkSize - 1) / kWriteChunkSize;
}

std::uint32_t FullPlanWrites() {
  std::uint32_t writes = 0;
  for (const PlanStep& step : UpdatePlan) {
    if (step.kind == kPlanWrite) writes += ChunksOf(step.imageId);
  }
  return writes;
}

// Counted from the images built in, so that the suite holds for real images
// too; with the plan's own images they are 1884 and 1849.
const std::uint32_t kFullPlanWrites = FullPlanWrites();
const std::uint32_t kSkippedBootWrites = kFullPlanWrites - ChunksOf(kBootImageId);
constexpr std::uint32_t kFullPlanErases = 5;
constexpr std::uint32_t kSkippedBootErases = 4;

std::string Status(int id) {
  return "status:" + std::string(resources::LoadString(id));
}

// The status text while the chunk at `offset` of `total` bytes goes out.
std::string DataTransmit(std::uint32_t offset, std::uint32_t total) {
  return "status:Data transmit  " + std::to_string(offset) + " / " + std::to_string(total) + " ";
}

struct FailureCase {
  const char* name;
  std::vector<std::string> faults;
  bool preload = false;
  protocol::Identity identity = unit::kDefaultUnitIdentity;
  EngineTimings timings = GenerousTimings();
  int expectedError;
  std::uint32_t expectedErases = 0;  // erase commands on the wire
  std::uint32_t expectedWrites = 0;  // write commands on the wire
};

// Test listings show the case, not its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class UpdateFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UpdateFailure, ReportsOnceRestoresControlsAndStops) {
  const FailureCase& c = GetParam();
  UnitRig rig(WithFaults(c.faults, c.preload, c.identity));
  RecordingUi ui;
  UpdateSession session(ui, rig.Driver(), c.timings);
  RunOnce(session);

  EXPECT_THAT(ui.Errors(), ElementsAre("error:" + std::to_string(c.expectedError)));
  const auto calls = ui.Calls();
  ASSERT_GE(calls.size(), 2u);
  // The message comes first, then the controls; nothing follows.
  EXPECT_EQ(calls[calls.size() - 2], "error:" + std::to_string(c.expectedError));
  EXPECT_EQ(calls.back(), "restore");
  EXPECT_FALSE(session.UpdateInProgress());
  // The last command may still be on its way to the unit when the run ends.
  rig.AwaitCount(CommandKind::kWrite, c.expectedWrites);
  EXPECT_EQ(rig.Unit().Count(CommandKind::kErase), c.expectedErases);
  EXPECT_EQ(rig.Unit().Count(CommandKind::kWrite), c.expectedWrites);
}

constexpr protocol::Identity kUnitV1 = {0x6E, 0x00, 0x01, 0x00};
constexpr protocol::Identity kUnknownMember = {0x6E, 0x00, 0x03, 0x00};

// Writes on the wire before image 129 on a fresh unit: images 133 and 142.
const std::uint32_t kWritesBefore129 = ChunksOf(133) + ChunksOf(142);
// Every copy of image 129's first chunk refused ("write:65-96:error=3" with
// the plan's own images).
const std::string kImage129Fails = "write:" + std::to_string(kWritesBefore129 + 1) + "-" +
                                   std::to_string(kWritesBefore129 + 32) + ":error=3";

INSTANTIATE_TEST_SUITE_P(
    FailureTable, UpdateFailure,
    ::testing::Values(
        FailureCase{.name = "IdentityUnanswered",
                    .faults = {"identity:1:drop"},
                    .timings = ShortWait(&EngineTimings::identityWait),
                    .expectedError = 102},
        FailureCase{.name = "IdentityAnsweredWithError",
                    .faults = {"identity:1:error=5"},
                    .expectedError = 105},
        FailureCase{.name = "IdentityRefused",
                    .faults = {},
                    .identity = kUnknownMember,
                    .expectedError = 105},
        // The older member passes the model check and gets as far as enter-update.
        FailureCase{.name = "OlderMemberPassesModelCheck",
                    .faults = {"enter:1:error=3"},
                    .identity = kUnitV1,
                    .expectedError = 107},
        FailureCase{.name = "EnterUpdateUnanswered",
                    .faults = {"enter:1:drop"},
                    .timings = ShortWait(&EngineTimings::enterUpdateWait),
                    .expectedError = 102},
        FailureCase{
            .name = "NotInUpdateMode", .faults = {"enter:1:error=11"}, .expectedError = 106},
        FailureCase{
            .name = "EnterUpdateError", .faults = {"enter:1:error=3"}, .expectedError = 107},
        FailureCase{.name = "BootReadUnanswered",
                    .faults = {"read:1:drop"},
                    .timings = ShortWait(&EngineTimings::bootReadWait),
                    .expectedError = 107},
        FailureCase{
            .name = "BootReadFailsCheck", .faults = {"read:1:corrupt"}, .expectedError = 107},
        FailureCase{.name = "BootReadError", .faults = {"read:1:error=5"}, .expectedError = 107},
        // A missing erase answer is never followed by a second erase command.
        FailureCase{.name = "EraseUnanswered",
                    .faults = {"erase:1:drop"},
                    .timings = ShortWait(&EngineTimings::eraseWait),
                    .expectedError = 104,
                    .expectedErases = 1},
        FailureCase{.name = "EraseErrorSevenTimes",
                    .faults = {"erase:1-7:error=3"},
                    .expectedError = 107,
                    .expectedErases = 7},
        FailureCase{.name = "ChunkUnanswered32Times",
                    .faults = {"write:1-32:drop"},
                    .timings = ShortWait(&EngineTimings::writeChunkWait),
                    .expectedError = 103,
                    .expectedErases = 2,
                    .expectedWrites = 32},
        FailureCase{.name = "ChunkError32Times",
                    .faults = {"write:1-32:error=3"},
                    .expectedError = 107,
                    .expectedErases = 2,
                    .expectedWrites = 32},
        // The kind of the last failure picks the text.
        FailureCase{.name = "ThirtyOneMissingThenError",
                    .faults = {"write:1-31:drop", "write:32:error=3"},
                    .timings = ShortWait(&EngineTimings::writeChunkWait),
                    .expectedError = 107,
                    .expectedErases = 2,
                    .expectedWrites = 32},
        // Steps 8 to 10 never run; erases of steps 1, 2, 4 and 6 did.
        FailureCase{.name = "Image129Fails",
                    .faults = {kImage129Fails},
                    .expectedError = 107,
                    .expectedErases = 4,
                    .expectedWrites = kWritesBefore129 + 32},
        FailureCase{.name = "FinishUnanswered",
                    .faults = {"finish:1:drop"},
                    .preload = true,
                    .timings = ShortWait(&EngineTimings::finishWait),
                    .expectedError = 107,
                    .expectedErases = kSkippedBootErases,
                    .expectedWrites = kSkippedBootWrites}),
    NameOfCase());

TEST(UpdateFailureDetail, EnterUpdateTimeOutKeepsErasingText) {
  UnitRig rig(WithFaults({"enter:1:drop"}));
  RecordingUi ui;
  UpdateSession session(ui, rig.Driver(), ShortWait(&EngineTimings::enterUpdateWait));
  RunOnce(session);
  EXPECT_THAT(ui.CallsStartingWith("status:"), ElementsAre(Status(resources::kIdsErasingFlash)));
}

TEST(UpdateFailureDetail, FailedBootReadLeavesFlashUntouchedAndStepAtZero) {
  UnitRig rig(WithFaults({"read:1:corrupt"}, true));
  RecordingUi ui;
  UpdateSession session(ui, rig.Driver(), GenerousTimings());
  RunOnce(session);
  EXPECT_THAT(ui.CallsStartingWith("step:"), ElementsAre("step:0/10"));
  EXPECT_EQ(rig.Unit().FirstImageNotInPlace(), std::nullopt);
}

TEST(UpdateFailureDetail, FailedImage129StopsAtStepSevenLeavingTheSmallRegionErased) {
  UnitRig rig(WithFaults({kImage129Fails}));
  RecordingUi ui;
  UpdateSession session(ui, rig.Driver(), GenerousTimings());
  RunOnce(session);
  const auto small = rig.Unit().Flash(0xDF000, 0x1000);
  EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](auto b) { return b == 0xFF; }));
  EXPECT_THAT(ui.CallsStartingWith("step:").back(), "step:7/10");
}

struct SuccessCase {
  const char* name;
  std::vector<std::string> faults;
  bool preload;
  EngineTimings timings = GenerousTimings();
  std::uint32_t expectedErases;
  std::uint32_t expectedWrites;
};

void PrintTo(const SuccessCase& c, std::ostream* os) {
  *os << c.name;
}

class UpdateSuccess : public ::testing::TestWithParam<SuccessCase> {};

TEST_P(UpdateSuccess, CompletesWithEveryImageInPlace) {
  const SuccessCase& c = GetParam();
  UnitRig rig(WithFaults(c.faults, c.preload));
  RecordingUi ui;
  UpdateSession session(ui, rig.Driver(), c.timings);
  RunOnce(session);

  EXPECT_THAT(ui.Errors(), IsEmpty());
  const auto calls = ui.Calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_THAT(std::vector(calls.end() - 3, calls.end()),
              ElementsAre(Status(resources::kIdsUpdateCompleted), "restore", "execute:0"));
  EXPECT_EQ(ui.CallsStartingWith("step:").back(), "step:10/10");
  EXPECT_FALSE(session.UpdateInProgress());
  EXPECT_EQ(rig.Unit().Count(CommandKind::kErase), c.expectedErases);
  EXPECT_EQ(rig.Unit().Count(CommandKind::kWrite), c.expectedWrites);
  EXPECT_EQ(rig.Unit().FirstImageNotInPlace(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    SuccessTable, UpdateSuccess,
    ::testing::Values(SuccessCase{.name = "FreshUnitFullPlan",
                                  .faults = {},
                                  .preload = false,
                                  .expectedErases = kFullPlanErases,
                                  .expectedWrites = kFullPlanWrites},
                      // An erase that errs six times, a chunk that fails 31 times and the
                      // next chunk that does so again, and a finish answered with an error.
                      SuccessCase{.name = "SurvivableFaults",
                                  .faults = {"erase:1-6:error=3", "write:1-31:error=4",
                                             "write:33-63:error=4", "finish:1:error=5"},
                                  .preload = true,
                                  .expectedErases = kSkippedBootErases + 6,
                                  .expectedWrites = kSkippedBootWrites + 62},
                      // The late answer speaks for its chunk; the re-sent copy's answer is
                      // collected before the next chunk goes out.
                      SuccessCase{.name = "LateAnswerSpeaksForTheResentChunk",
                                  .faults = {"write:2:delay=450"},
                                  .preload = true,
                                  .timings = ShortWait(&EngineTimings::writeChunkWait, 300ms),
                                  .expectedErases = kSkippedBootErases,
                                  .expectedWrites = kSkippedBootWrites + 1}),
    NameOfCase());

TEST(UpdateSuccessDetail, EveryCopyThatGoesOutIsToldWithItsNumber) {
  UnitRig rig(WithFaults({"erase:1:error=3", "write:2-3:error=3"}, true));
  RecordingUi ui;
  UpdateSession session(ui, rig.Driver(), GenerousTimings());
  RunOnce(session);
  const auto awaits = ui.Awaits();
  const auto erase = std::to_string(static_cast<int>(Command::kErase));
  const auto chunk = std::to_string(static_cast<int>(Command::kWriteChunk));
  ASSERT_GE(awaits.size(), 9u);
  // Identity, enter-update, read; the first erase twice; then the chunks.
  EXPECT_THAT(std::vector(awaits.begin() + 3, awaits.begin() + 9),
              ElementsAre(erase + ":1", erase + ":2", erase + ":1", chunk + ":1", chunk + ":1",
                          chunk + ":2"));
}

TEST(UpdateSuccessDetail, TagDifferingInOneByteRewritesTheBootArea) {
  // Clear one bit of the tag's last byte in the unit's flash with a plain
  // write: the run must see the difference and rewrite the whole boot area.
  UnitRig tampered(WithFaults({}, true));
  const std::uint32_t last = kBootTagAddress + kBootTagLength - 1;
  const std::uint8_t tagEnd = resources::FirmwareImage(kBootImageId)->data()[last];
  ASSERT_NE(tagEnd, 0) << "the tag's last byte has no bit to clear";
  const std::uint8_t changed = tagEnd & (tagEnd - 1);  // its lowest set bit cleared
  tampered.Unit().Receive(vessa::testing::WriteCommand(last, {changed}));
  ASSERT_EQ(tampered.Unit().Flash(last, 1), std::vector<std::uint8_t>{changed});
  RecordingUi ui;
  UpdateSession session(ui, tampered.Driver(), GenerousTimings());
  RunOnce(session);
  EXPECT_THAT(ui.Errors(), IsEmpty());
  EXPECT_EQ(tampered.Unit().Count(CommandKind::kWrite), 1 + kFullPlanWrites);
  EXPECT_EQ(tampered.Unit().FirstImageNotInPlace(), std::nullopt);
}

TEST(UpdateSuccessDetail, MatchingBootAreaTagSkipsStepsFourAndFiveOnly) {
  UnitRig rig(WithFaults({}, true));
  RecordingUi ui;
  UpdateSession session(ui, rig.Driver(), GenerousTimings());
  RunOnce(session);
  EXPECT_THAT(ui.Errors(), IsEmpty());
  EXPECT_EQ(rig.Unit().Count(CommandKind::kErase), kSkippedBootErases);
  EXPECT_EQ(rig.Unit().Count(CommandKind::kWrite), kSkippedBootWrites);
  EXPECT_EQ(rig.Unit().FirstImageNotInPlace(), std::nullopt);
  std::vector<std::string> steps = ui.CallsStartingWith("step:");
  EXPECT_THAT(steps, ElementsAre("step:0/10", "step:1/10", "step:2/10", "step:3/10", "step:4/10",
                                 "step:5/10", "step:6/10", "step:7/10", "step:8/10", "step:9/10",
                                 "step:10/10"));
  const auto statuses = ui.CallsStartingWith("status:");
  // The text shows the bytes acknowledged before each chunk, never the
  // total: for image 129 (501408 bytes) from "0 / 501408" to
  // "499712 / 501408".
  const std::uint32_t image129 = PlannedBytes(129);
  EXPECT_THAT(statuses, Contains(DataTransmit(0, image129)));
  EXPECT_THAT(statuses, Contains(DataTransmit((ChunksOf(129) - 1) * kWriteChunkSize, image129)));
  EXPECT_THAT(statuses, Not(Contains(DataTransmit(image129, image129))));
  const std::uint32_t image139 = PlannedBytes(139);
  EXPECT_THAT(statuses, Contains(DataTransmit(0, image139)));
  EXPECT_THAT(statuses, Not(Contains(DataTransmit(image139, image139))));
  // Image 136 goes out with the plan's length.
  EXPECT_THAT(statuses, Contains(DataTransmit(0x6A0000 - kWriteChunkSize, 0x6A0000)));
}

}  // namespace
}  // namespace vessa::engine::testing
