// The main dialog's logic with no toolkit: the port lists, the three states
// and the commands, over a fake view on the test's own UI thread.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/plan_placements.h"
#include "logic_fixture.h"
#include "tests/midi/message_inbox.h"
#include "unit/unit_options.h"

namespace vessa::app::testing {
namespace {

using unit::CommandKind;
using unit::LoopbackUnit;

// ---- Port lists and the window ------------------------------------------

struct ListingCase {
  const char* what;
  int instance;
  std::vector<std::string> ports;
  std::int32_t expected;
  const char* title;
};

// Test listings show the case, not its bytes.
void PrintTo(const ListingCase& c, std::ostream* os) {
  *os << c.what;
}

class Listing : public LogicFixture, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(Listing, FillsBothListsInDriverOrderAndPreselectsForTheInstance) {
  const ListingCase& c = GetParam();
  for (const std::string& name : c.ports) silentDevices_.push_back(driver_->AddDevice(name));
  Open(c.instance);

  OnUi([&](MainDialogLogic&, FakeView& view) {
    for (const DialogControl list : {DialogControl::kMidiInList, DialogControl::kMidiOutList}) {
      EXPECT_EQ(view.lists[list], c.ports);
      EXPECT_EQ(view.selections[list], c.expected);
    }
    EXPECT_EQ(view.title, c.title);
    EXPECT_EQ(view.progressLower, 0);
    EXPECT_EQ(view.progressUpper, 100);
    EXPECT_EQ(view.progressPos, 0);
  });
  // Execute stays available whether or not anything matched.
  EXPECT_EQ(State(), DialogState::kReady);
}

INSTANTIATE_TEST_SUITE_P(
    MainDialogLogic, Listing,
    ::testing::Values(ListingCase{"instance 1, the maker's name",
                                  1,
                                  {"Midi Through", "ORVANE Vessa Series", "Other"},
                                  1,
                                  "ORVANE Rk5 System v2.00 Updater"},
                      ListingCase{"instance 3, its numbered name",
                                  3,
                                  {"USB Audio Device (3)", "USB Audio Device"},
                                  0,
                                  "ORVANE Rk5 System v2.00 Updater (3)"},
                      ListingCase{"instance 2, bare names only",
                                  2,
                                  {"USB Audio Device", "ORVANE Vessa Series"},
                                  -1,
                                  "ORVANE Rk5 System v2.00 Updater (2)"},
                      ListingCase{
                          "no devices at all", 1, {}, -1, "ORVANE Rk5 System v2.00 Updater"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(LogicFixture, RescanListsThePortsAfreshAndPreselectsAgain) {
  silentDevices_.push_back(driver_->AddDevice("Other"));
  Open(1);
  OnUi([](MainDialogLogic&, FakeView& view) { view.selections[DialogControl::kMidiInList] = 0; });
  silentDevices_.push_back(driver_->AddDevice(kUnitPortName));

  OnUi([](MainDialogLogic& logic, FakeView& view) {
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
  // The plan's images, so the unit can tell whether each one is in place.
  unit::UnitOptions withPlan;
  withPlan.planImages = engine::PlannedImagePlacements();
  units_.push_back(std::make_unique<LoopbackUnit>(*driver_, kUnitPortName, withPlan));
  Open(1);
  // Read in the same UI call: the worker cannot end the run without the UI
  // thread.
  const DialogState afterExecute = OnUi([](MainDialogLogic& logic, FakeView&) {
    logic.StartUpdate();
    return logic.State();
  });
  EXPECT_EQ(afterExecute, DialogState::kRunning);
  EXPECT_EQ(State(), DialogState::kRunning);

  ASSERT_TRUE(WaitForTheWorkerToEnd());
  OnUi([](MainDialogLogic& logic, FakeView& view) {
    logic.Session().JoinWorker();
    EXPECT_EQ(view.texts[DialogControl::kStatusText], "Version update completed.");
    std::vector<std::string> expectedSteps;
    for (int step = 0; step <= 10; ++step) expectedSteps.push_back(std::to_string(step) + "/10");
    EXPECT_EQ(view.steps, expectedSteps) << "the worker's calls in the order made";
    EXPECT_GT(view.progressUpper, 0);
    EXPECT_EQ(view.progressPos, view.progressUpper);
    EXPECT_TRUE(view.boxes.empty());
  });
  EXPECT_EQ(units_[0]->Unit().FirstImageNotInPlace(), std::nullopt);
  EXPECT_EQ(State(), DialogState::kCompleted);

  OnUi([](MainDialogLogic& logic, FakeView&) { logic.RescanDevices(); });
  EXPECT_EQ(State(), DialogState::kReady);
}

struct FailureCase {
  const char* what;
  bool unitAnswers;
  protocol::Identity identity;
  const char* text;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.what;
}

class FailedRun : public LogicFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedRun, HoldsTheWorkerOnItsErrorBoxThenTheControlsAreBack) {
  const FailureCase& c = GetParam();
  if (c.unitAnswers) {
    unit::UnitOptions options;
    options.identity = c.identity;
    units_.push_back(std::make_unique<LoopbackUnit>(*driver_, kUnitPortName, options));
  } else {
    silentDevices_.push_back(driver_->AddDevice(kUnitPortName));
  }
  // Only a unit that stays silent is waited out.
  Open(1, c.unitAnswers ? FastTimings() : ShortIdentityWait());
  Press([](MainDialogLogic& logic) { logic.StartUpdate(); });
  ASSERT_TRUE(WaitForErrorBox());

  // The box holds the worker: the controls stay locked while it is open. A
  // worker that went on would restore them at once.
  EXPECT_FALSE(WaitOnUiFor(
      [](MainDialogLogic& logic, FakeView&) { return logic.State() != DialogState::kRunning; },
      std::chrono::milliseconds(200)));
  EXPECT_EQ(State(), DialogState::kRunning);

  DismissErrorBox();
  ASSERT_TRUE(WaitForTheWorkerToEnd());
  EXPECT_EQ(State(), DialogState::kReady);
  OnUi([&](MainDialogLogic&, FakeView& view) {
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].caption, "Error");
    EXPECT_EQ(view.boxes[0].text, c.text);
  });
}

INSTANTIATE_TEST_SUITE_P(
    MainDialogLogic, FailedRun,
    ::testing::Values(
        FailureCase{"silent unit", false, {}, "Time out error(1)"},
        FailureCase{"unknown model", true, {0x6E, 0x00, 0x03, 0x00}, "Illegal device connected."}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// ---- Execute and Enter during a run, and after one -------------------------

struct CommandCase {
  const char* what;
  std::function<void(MainDialogLogic&)> command;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
  *os << c.what;
}

class CommandDuringARun : public LogicFixture, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandDuringARun, SaysInProgressAndTheRunGoesOn) {
  silentDevices_.push_back(driver_->AddDevice(kUnitPortName));
  Open(1, WaitingTimings());
  OnUi([](MainDialogLogic& logic, FakeView&) { logic.StartUpdate(); });
  ASSERT_EQ(State(), DialogState::kRunning);

  Press(GetParam().command);
  ASSERT_TRUE(WaitForErrorBox());
  DismissErrorBox();

  OnUi([](MainDialogLogic& logic, FakeView& view) {
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "In Progress.");
    EXPECT_TRUE(logic.Session().WorkerRunning());
    EXPECT_FALSE(view.ended);
  });
  EXPECT_EQ(State(), DialogState::kRunning);
}

INSTANTIATE_TEST_SUITE_P(
    MainDialogLogic, CommandDuringARun,
    ::testing::Values(CommandCase{"Execute", [](MainDialogLogic& l) { l.StartUpdate(); }},
                      // The button is disabled; Enter is still the Execute command.
                      CommandCase{"Enter", [](MainDialogLogic& l) { l.OnEnterKey(); }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(LogicFixture, EnterWhenReadyStartsARun) {
  silentDevices_.push_back(driver_->AddDevice(kUnitPortName));
  Open(1, WaitingTimings());
  OnUi([](MainDialogLogic& logic, FakeView&) { logic.OnEnterKey(); });
  EXPECT_EQ(State(), DialogState::kRunning);
  OnUi([](MainDialogLogic&, FakeView& view) { EXPECT_FALSE(view.ended); });
}

TEST_F(LogicFixture, EnterAfterACompletedRunDoesNothing) {
  units_.push_back(std::make_unique<LoopbackUnit>(*driver_, kUnitPortName));
  Open(1);
  Press([](MainDialogLogic& logic) { logic.OnEnterKey(); });
  ASSERT_TRUE(WaitForTheWorkerToEnd());
  OnUi([](MainDialogLogic& logic, FakeView&) { logic.Session().JoinWorker(); });
  ASSERT_EQ(State(), DialogState::kCompleted);
  const std::uint32_t identityRequests = units_[0]->Unit().Count(CommandKind::kIdentity);

  // Posted as a key press is; a box it opened would serve the read after it.
  Press([](MainDialogLogic& logic) { logic.OnEnterKey(); });
  OnUi([](MainDialogLogic& logic, FakeView& view) {
    EXPECT_TRUE(view.boxes.empty()) << view.boxes.front().text;
    EXPECT_FALSE(view.ended);
    EXPECT_FALSE(logic.Session().WorkerRunning());
    EXPECT_EQ(view.texts[DialogControl::kStatusText], "Version update completed.");
  });
  EXPECT_EQ(State(), DialogState::kCompleted);
  EXPECT_EQ(units_[0]->Unit().Count(CommandKind::kIdentity), identityRequests);
}

// ---- Ports that changed since listing --------------------------------------

constexpr const char* kSpareName = "USB Audio Device (2)";

// Devices that record what the host sends them, by label.
class Bench {
 public:
  explicit Bench(midi::loopback::LoopbackDriver& driver) : driver_(driver) {}
  void Plug(const std::string& label, const std::string& name) {
    auto device = driver_.AddDevice(name);
    auto inbox = std::make_unique<midi::MessageInbox>();
    device->SetReceiver(inbox->Sink());
    plugged_[label] = {std::move(inbox), std::move(device)};
  }
  void Unplug(const std::string& label) { plugged_.erase(label); }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (const auto& [label, device] : plugged_) labels.push_back(label);
    return labels;
  }
  bool HeardAnything(const std::string& label) {
    return !plugged_.at(label).inbox->WaitFor(0).empty();
  }
  // True when the host has this device's input open.
  bool ReachesTheHost(const std::string& label) {
    const std::uint8_t message[] = {0xF0, 0x7E, 0x00, 0x06, 0x02, 0x00, 0xF7};
    return plugged_.at(label).device->Send(message);
  }

 private:
  // The device goes first, and its receiver thread with it.
  struct Plugged {
    std::unique_ptr<midi::MessageInbox> inbox;
    std::shared_ptr<midi::loopback::LoopbackDevice> device;
  };
  midi::loopback::LoopbackDriver& driver_;
  std::map<std::string, Plugged> plugged_;
};

struct HotPlugCase {
  const char* what;
  int inSelection;  // list places; the unit is 0, the spare 1
  int outSelection;
  std::function<void(Bench&)> change;
  const char* text;
};

void PrintTo(const HotPlugCase& c, std::ostream* os) {
  *os << c.what;
}

class PortsChangedAfterListing : public LogicFixture,
                                 public ::testing::WithParamInterface<HotPlugCase> {};

TEST_P(PortsChangedAfterListing, ExecuteSaysThePortCannotBeOpenedAndWritesToNoOtherDevice) {
  const HotPlugCase& c = GetParam();
  Bench bench(*driver_);
  bench.Plug("unit", kUnitPortName);
  bench.Plug("spare", kSpareName);
  Open(1);
  OnUi([&](MainDialogLogic&, FakeView& view) {
    view.selections[DialogControl::kMidiInList] = c.inSelection;
    view.selections[DialogControl::kMidiOutList] = c.outSelection;
  });

  c.change(bench);
  Press([](MainDialogLogic& logic) { logic.StartUpdate(); });
  ASSERT_TRUE(WaitForErrorBox());
  DismissErrorBox();

  OnUi([&](MainDialogLogic& logic, FakeView& view) {
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, c.text);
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

INSTANTIATE_TEST_SUITE_P(
    MainDialogLogic, PortsChangedAfterListing,
    ::testing::Values(HotPlugCase{"the unit replaced by another of its name", 0, 0,
                                  [](Bench& bench) {
                                    bench.Unplug("unit");
                                    bench.Plug("newcomer", kUnitPortName);
                                  },
                                  "Can't open MIDI Out device."},
                      HotPlugCase{"the unit unplugged, so another moves up to its place", 0, 0,
                                  [](Bench& bench) {
                                    bench.Unplug("unit");
                                    bench.Plug("newcomer", "Other");
                                  },
                                  "Can't open MIDI Out device."},
                      HotPlugCase{"the input's device unplugged, another plugged in", 1, 0,
                                  [](Bench& bench) {
                                    bench.Unplug("spare");
                                    bench.Plug("newcomer", kSpareName);
                                  },
                                  "Can't open MIDI In device."}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace vessa::app::testing
