// The main dialog's logic with no toolkit: the port lists, the three states
// and the commands, over a fake view on the test's own UI thread.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "logic_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/device_bench.h"
#include "tests/support/dialog_cases.h"
#include "unit/unit_options.h"

namespace vessa::app::testing {
namespace {

using unit::CommandKind;
using vessa::testing::DeviceBench;
using vessa::testing::NameOfCase;

// ---- Port lists and the window ------------------------------------------

struct ListingCase {
  // Also gives the generated test its name, through NameOfCase.
  const char* name;
  // Instance the dialog opens for; it picks both the preselected port and the title's suffix.
  int instance;
  // Device names added in this order; both lists must show them in the same order.
  std::vector<std::string> ports;
  // Index preselected in both lists, or -1 when no name matches the instance.
  std::int32_t expected;
  // Expected window title: no suffix for instance 1, and " (N)" from instance 2 on.
  const char* title;
};

// Test listings show the case, not its bytes.
void PrintTo(const ListingCase& c, std::ostream* os) {
  *os << c.name;
}

// gtest builds a fresh fixture for each case, so a case sees only the devices it adds.
class Listing : public LogicFixture, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(Listing, FillsBothListsInDriverOrderAndPreselectsForTheInstance) {
  const ListingCase& c = GetParam();
  // Silent devices are enough here: listing needs names, not answers, and nothing is run.
  for (const std::string& name : c.ports) rig_.AddSilentDevice(name);
  Open(c.instance);

  // The view is read on the UI thread, where the logic writes it.
  OnUi([&](MainDialogLogic&, FakeView& view) {
    // Input and output lists get the same names and the same preselection, so one loop checks
    // both.
    for (const DialogControl list : {DialogControl::kMidiInList, DialogControl::kMidiOutList}) {
      EXPECT_EQ(view.lists[list], c.ports);
      EXPECT_EQ(view.selections[list], c.expected);
    }
    EXPECT_EQ(view.title, c.title);
    // A freshly opened dialog shows an empty bar over the range 0 to 100.
    EXPECT_EQ(view.progressLower, 0);
    EXPECT_EQ(view.progressUpper, 100);
    EXPECT_EQ(view.progressPos, 0);
  });
  // Execute stays available whether or not anything matched.
  EXPECT_EQ(State(), DialogState::kReady);
}

// Instance 1 matches a maker's name at index 1. Instance 3 matches its numbered name at 0, though
// the bare name follows it. Instance 2 finds only bare names, giving -1. With no devices, both
// lists are empty at -1.
INSTANTIATE_TEST_SUITE_P(
    MainDialogLogic, Listing,
    ::testing::Values(ListingCase{.name = "instance 1, the maker's name",
                                  .instance = 1,
                                  .ports = {"Midi Through", "ORVANE Vessa Series", "Other"},
                                  .expected = 1,
                                  .title = "ORVANE Rk5 System v2.00 Updater"},
                      ListingCase{.name = "instance 3, its numbered name",
                                  .instance = 3,
                                  .ports = {"USB Audio Device (3)", "USB Audio Device"},
                                  .expected = 0,
                                  .title = "ORVANE Rk5 System v2.00 Updater (3)"},
                      ListingCase{.name = "instance 2, bare names only",
                                  .instance = 2,
                                  .ports = {"USB Audio Device", "ORVANE Vessa Series"},
                                  .expected = -1,
                                  .title = "ORVANE Rk5 System v2.00 Updater (2)"},
                      ListingCase{.name = "no devices at all",
                                  .instance = 1,
                                  .ports = {},
                                  .expected = -1,
                                  .title = "ORVANE Rk5 System v2.00 Updater"}),
    NameOfCase());

// Only Other is listed at open, so nothing is preselected. The unit port is plugged in after the
// listing.
TEST_F(LogicFixture, RescanListsThePortsAfreshAndPreselectsAgain) {
  rig_.AddSilentDevice("Other");
  Open(1);
  // An operator's choice that the rescan must replace, not keep.
  OnUi([](MainDialogLogic&, FakeView& view) { view.selections[DialogControl::kMidiInList] = 0; });
  rig_.AddSilentDevice(kUnitPortName);

  OnUi([](MainDialogLogic& logic, FakeView& view) {
    // The new port comes after Other in driver order, so preselection lands on index 1 in both
    // lists.
    logic.RescanDevices();
    for (const DialogControl list : {DialogControl::kMidiInList, DialogControl::kMidiOutList}) {
      EXPECT_EQ(view.lists[list], (std::vector<std::string>{"Other", kUnitPortName}));
      EXPECT_EQ(view.selections[list], 1);
    }
  });
  EXPECT_EQ(State(), DialogState::kReady);
}

// ---- Runs -----------------------------------------------------------------

TEST_F(LogicFixture, ACompletedRunWaitsForRescanBeforeTheNextExecute) {
  // An answering unit, kept by reference to check its images after the run.
  const unit::VirtualUnit& unit = rig_.AddUnit(kUnitPortName);
  Open(1);
  // Read in the same UI call: the worker cannot end the run without the UI
  // thread.
  const DialogState afterExecute = OnUi([](MainDialogLogic& logic, FakeView&) {
    logic.StartUpdate();
    return logic.State();
  });
  EXPECT_EQ(afterExecute, DialogState::kRunning);
  EXPECT_EQ(State(), DialogState::kRunning);

  // Waited for from the test thread, leaving the UI thread free to serve the worker's calls. The
  // join comes only after this wait.
  ASSERT_TRUE(WaitForTheWorkerToEnd());
  OnUi([](MainDialogLogic& logic, FakeView& view) {
    logic.Session().JoinWorker();
    EXPECT_EQ(view.texts[DialogControl::kStatusText], "Version update completed.");
    std::vector<std::string> expectedSteps;
    // Eleven step texts, 0/10 through 10/10, in the order the worker made its calls.
    for (int step = 0; step <= 10; ++step) expectedSteps.push_back(std::to_string(step) + "/10");
    EXPECT_EQ(view.steps, expectedSteps) << "the worker's calls in the order made";
    EXPECT_GT(view.progressUpper, 0);
    EXPECT_EQ(view.progressPos, view.progressUpper);
    EXPECT_TRUE(view.boxes.empty());
  });
  // Read after the join: nullopt means no image is left out of place on the unit.
  EXPECT_EQ(unit.FirstImageNotInPlace(), std::nullopt);
  // Completed, not Ready: only the rescan below brings Execute back.
  EXPECT_EQ(State(), DialogState::kCompleted);

  OnUi([](MainDialogLogic& logic, FakeView&) { logic.RescanDevices(); });
  EXPECT_EQ(State(), DialogState::kReady);
}

// Each FailedRunCase says whether the unit answers, which identity it reports and which error text
// the box must carry.
class FailedRun : public LogicFixture,
                  public ::testing::WithParamInterface<vessa::testing::FailedRunCase> {};

TEST_P(FailedRun, HoldsTheWorkerOnItsErrorBoxThenTheControlsAreBack) {
  const vessa::testing::FailedRunCase& c = GetParam();
  if (c.unitAnswers) {
    unit::UnitOptions options;
    options.identity = c.identity;
    rig_.AddUnit(kUnitPortName, options);
  } else {
    rig_.AddSilentDevice(kUnitPortName);
  }
  // Only a unit that stays silent is waited out.
  Open(1, c.unitAnswers ? GenerousTimings() : ShortIdentityWait());
  // Posted like a key press rather than called through OnUi; the error box the run reaches holds
  // the worker until the test dismisses it.
  Press([](MainDialogLogic& logic) { logic.StartUpdate(); });
  ASSERT_TRUE(WaitForErrorBox());

  // The box holds the worker: the controls stay locked while it is open. A
  // worker that went on would restore them at once.
  EXPECT_FALSE(WaitOnUiFor(
      [](MainDialogLogic& logic, FakeView&) { return logic.State() != DialogState::kRunning; },
      std::chrono::milliseconds(200)));
  EXPECT_EQ(State(), DialogState::kRunning);

  // Dismissing the box releases the worker, which ends the run and returns the state to Ready.
  DismissErrorBox();
  ASSERT_TRUE(WaitForTheWorkerToEnd());
  EXPECT_EQ(State(), DialogState::kReady);
  OnUi([&](MainDialogLogic&, FakeView& view) {
    // Exactly one box: the failure is reported once.
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].caption, "Error");
    EXPECT_EQ(view.boxes[0].text, c.text);
  });
}

INSTANTIATE_TEST_SUITE_P(MainDialogLogic, FailedRun,
                         ::testing::ValuesIn(vessa::testing::kFailedRunCases), NameOfCase());

// ---- Execute and Enter during a run, and after one -------------------------

struct CommandCase {
  const char* name;
  // The command as the view would issue it, applied to the logic.
  std::function<void(MainDialogLogic&)> command;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
  *os << c.name;
}

class CommandDuringARun : public LogicFixture, public ::testing::WithParamInterface<CommandCase> {};

// The silent device and waiting timings keep the first run in progress while the second command
// arrives.
TEST_P(CommandDuringARun, SaysInProgressAndTheRunGoesOn) {
  rig_.AddSilentDevice(kUnitPortName);
  Open(1, WaitingTimings());
  OnUi([](MainDialogLogic& logic, FakeView&) { logic.StartUpdate(); });
  ASSERT_EQ(State(), DialogState::kRunning);

  // Posted like a key press, so the box the command opens does not stall the test thread.
  Press(GetParam().command);
  ASSERT_TRUE(WaitForErrorBox());
  DismissErrorBox();

  OnUi([](MainDialogLogic& logic, FakeView& view) {
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "In Progress.");
    // The refused command touched neither the run nor the dialog: the worker goes on and the view
    // was not ended.
    EXPECT_TRUE(logic.Session().WorkerRunning());
    EXPECT_FALSE(view.ended);
  });
  EXPECT_EQ(State(), DialogState::kRunning);
}

INSTANTIATE_TEST_SUITE_P(
    MainDialogLogic, CommandDuringARun,
    ::testing::Values(
        CommandCase{.name = "Execute", .command = [](MainDialogLogic& l) { l.StartUpdate(); }},
        // The button is disabled; Enter is still the Execute command.
        CommandCase{.name = "Enter", .command = [](MainDialogLogic& l) { l.OnEnterKey(); }}),
    NameOfCase());

// In Ready, Enter acts as Execute and starts a run, and the view must not be ended by it.
TEST_F(LogicFixture, EnterWhenReadyStartsARun) {
  rig_.AddSilentDevice(kUnitPortName);
  Open(1, WaitingTimings());
  OnUi([](MainDialogLogic& logic, FakeView&) { logic.OnEnterKey(); });
  EXPECT_EQ(State(), DialogState::kRunning);
  OnUi([](MainDialogLogic&, FakeView& view) { EXPECT_FALSE(view.ended); });
}

TEST_F(LogicFixture, EnterAfterACompletedRunDoesNothing) {
  const unit::VirtualUnit& unit = rig_.AddUnit(kUnitPortName);
  Open(1);
  // One full run started by Enter. It is joined below so the state is Completed before the second
  // Enter.
  Press([](MainDialogLogic& logic) { logic.OnEnterKey(); });
  ASSERT_TRUE(WaitForTheWorkerToEnd());
  OnUi([](MainDialogLogic& logic, FakeView&) { logic.Session().JoinWorker(); });
  ASSERT_EQ(State(), DialogState::kCompleted);
  // Identity requests so far; an unchanged count at the end shows the second Enter started no run.
  const std::uint32_t identityRequests = unit.Count(CommandKind::kIdentity);

  // Posted as a key press is; a box it opened would serve the read after it.
  Press([](MainDialogLogic& logic) { logic.OnEnterKey(); });
  OnUi([](MainDialogLogic& logic, FakeView& view) {
    // The streamed text is evaluated only on failure, so front() is read only when a box exists.
    EXPECT_TRUE(view.boxes.empty()) << view.boxes.front().text;
    EXPECT_FALSE(view.ended);
    EXPECT_FALSE(logic.Session().WorkerRunning());
    EXPECT_EQ(view.texts[DialogControl::kStatusText], "Version update completed.");
  });
  EXPECT_EQ(State(), DialogState::kCompleted);
  EXPECT_EQ(unit.Count(CommandKind::kIdentity), identityRequests);
}

// ---- Ports that changed since listing --------------------------------------

class PortsChangedAfterListing
    : public LogicFixture,
      public ::testing::WithParamInterface<vessa::testing::PortsChangedCase> {};

// Two devices are plugged, selections are set, and then the ports change; Execute must notice this
// before any run starts.
TEST_P(PortsChangedAfterListing, ExecuteSaysThePortCannotBeOpenedAndWritesToNoOtherDevice) {
  const vessa::testing::PortsChangedCase& c = GetParam();
  // The bench drives the rig's own driver, so its devices are the ones the dialog lists.
  DeviceBench bench(rig_.Driver());
  vessa::testing::PlugUnitAndSpare(bench);
  Open(1);
  OnUi([&](MainDialogLogic&, FakeView& view) {
    // Per-case selections, set on the view as the operator would leave them.
    view.selections[DialogControl::kMidiInList] = c.inSelection;
    view.selections[DialogControl::kMidiOutList] = c.outSelection;
  });

  // Applied after listing, so the lists now describe ports that no longer match the driver.
  c.change(bench);
  Press([](MainDialogLogic& logic) { logic.StartUpdate(); });
  ASSERT_TRUE(WaitForErrorBox());
  DismissErrorBox();

  OnUi([&](MainDialogLogic& logic, FakeView& view) {
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, c.text);
    // The refused Execute left no worker behind, and the controls are Ready.
    EXPECT_FALSE(logic.Session().WorkerRunning());
  });
  EXPECT_EQ(State(), DialogState::kReady);
  // No run started: nothing was sent anywhere, and no input is open.
  for (const std::string& label : bench.Labels()) {
    EXPECT_FALSE(bench.HeardAnything(label)) << label;
    EXPECT_FALSE(bench.ReachesTheHost(label)) << label;
  }
  // The ports close before the bench's devices go.
  OnUi([](MainDialogLogic& logic, FakeView&) { logic.OnDestroy(); });
}

INSTANTIATE_TEST_SUITE_P(MainDialogLogic, PortsChangedAfterListing,
                         ::testing::ValuesIn(vessa::testing::kPortsChangedCases), NameOfCase());

}  // namespace
}  // namespace vessa::app::testing
