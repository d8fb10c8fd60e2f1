// Closing the main dialog's window at any moment, and the hand-off of the
// worker's calls to the UI thread: a closing window is never touched again,
// and the worker never outlives it.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "logic_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/device_bench.h"
#include "unit/unit_options.h"

namespace vessa::app::testing {
namespace {

using namespace std::chrono_literals;

using unit::CommandKind;

// On the UI thread, while it serves nothing: until the worker's first call
// is waiting in its queue.
void AwaitAQueuedCall(UiLoop& loop) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (loop.Queued() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(loop.Queued(), 1u);
}

// A device that never answers, recording what the host sends it.
class ClosingFixture : public LogicFixture {
 protected:
  void PlugSilentUnit() { bench_.Plug("unit", kUnitPortName); }
  // The worker has sent its identity request and waits for the answer.
  void AwaitTheIdentityRequest() { ASSERT_FALSE(bench_.Inbox("unit").WaitFor(1).empty()); }
  bool InputPortOpen() { return bench_.ReachesTheHost("unit"); }

  vessa::testing::DeviceBench bench_{rig_.Driver()};
};

// Closing, however it comes: the logic's part of each way.
struct ClosingCase {
  const char* name;
  std::function<void(std::unique_ptr<MainDialogLogic>&)> close;
  bool endsTheDialog;
};

void PrintTo(const ClosingCase& c, std::ostream* os) {
  *os << c.name;
}

const ClosingCase kClosingCases[] = {
    {.name = "Exit",
     .close = [](std::unique_ptr<MainDialogLogic>& logic) { logic->Exit(); },
     .endsTheDialog = true},
    // Escape and the close box: the view ends the dialog itself.
    {.name = "window closing",
     .close = [](std::unique_ptr<MainDialogLogic>& logic) { logic->OnDestroy(); },
     .endsTheDialog = false},
    {.name = "window destroyed",
     .close = [](std::unique_ptr<MainDialogLogic>& logic) { logic.reset(); },
     .endsTheDialog = false},
};

class ClosingDuringARun : public ClosingFixture,
                          public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingDuringARun, EndsTheWaitingWorkerQuietlyAndClosesThePorts) {
  PlugSilentUnit();
  Open(1, WaitingTimings());
  OnUi([](MainDialogLogic& logic, FakeView&) { logic.StartUpdate(); });
  AwaitTheIdentityRequest();

  const std::size_t changesBefore = loop_.Call([&] {
    const std::size_t changes = view_.changes;
    GetParam().close(logic_);
    if (logic_) {
      EXPECT_FALSE(logic_->Session().WorkerRunning()) << "the worker is joined";
    }
    return changes;
  });
  loop_.Call([&] {
    EXPECT_TRUE(view_.boxes.empty())
        << "a closing run shows no message: " << view_.boxes.front().text;
    EXPECT_EQ(view_.ended, GetParam().endsTheDialog);
    EXPECT_EQ(view_.changes, changesBefore + (GetParam().endsTheDialog ? 1 : 0))
        << "the window was touched after closing began";
  });
  EXPECT_FALSE(InputPortOpen());
}

INSTANTIATE_TEST_SUITE_P(MainDialogLogic, ClosingDuringARun, ::testing::ValuesIn(kClosingCases),
                         vessa::testing::NameOfCase());

class ClosingWithAnErrorBoxOpen : public ClosingFixture,
                                  public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingWithAnErrorBoxOpen, ClosesTheBoxAndTheWorkerRestoresNothing) {
  PlugSilentUnit();
  Open(1, ShortIdentityWait());
  Press([](MainDialogLogic& logic) { logic.StartUpdate(); });
  ASSERT_TRUE(WaitForErrorBox());

  // From inside the box's own loop, as the window's events come while a
  // modal box is open.
  Press([this](MainDialogLogic&) { GetParam().close(logic_); });
  ASSERT_TRUE(WaitOnUi(loop_, [&] { return !view_.boxOpen; }));
  loop_.Call([&] {
    EXPECT_TRUE(view_.boxClosedByTheDialog);
    ASSERT_EQ(view_.boxes.size(), 1u);
    EXPECT_EQ(view_.boxes[0].text, "Time out error(1)");
    if (logic_) {
      EXPECT_FALSE(logic_->Session().WorkerRunning());
    }
    // The worker was held in its box; the controls it would have restored
    // stay as the run left them.
    EXPECT_FALSE(view_.enabled[DialogControl::kExecute]);
    EXPECT_FALSE(view_.enabled[DialogControl::kMidiInList]);
  });
}

INSTANTIATE_TEST_SUITE_P(MainDialogLogic, ClosingWithAnErrorBoxOpen,
                         ::testing::ValuesIn(kClosingCases), vessa::testing::NameOfCase());

TEST_F(ClosingFixture, AWorkerCallStillQueuedWhenTheWindowClosesNeverRuns) {
  PlugSilentUnit();
  Open(1, WaitingTimings());
  loop_.Call([&] {
    logic_->StartUpdate();
    // The UI thread is busy here, so the worker's first call (its step
    // text) waits in the queue.
    AwaitAQueuedCall(loop_);
    logic_->OnDestroy();
    EXPECT_FALSE(logic_->Session().WorkerRunning());
  });
  loop_.Call([&] {
    EXPECT_TRUE(view_.steps.empty()) << "a call queued before closing ran after it";
    EXPECT_TRUE(view_.boxes.empty());
  });
}

TEST_F(LogicFixture, TheWorkerWaitsUntilTheUiThreadHasRunEachOfItsCalls) {
  unit::VirtualUnit& unit = rig_.AddUnit(kUnitPortName);
  Open(1);
  loop_.Call([&] {
    logic_->StartUpdate();
    AwaitAQueuedCall(loop_);
    // Its step text is not shown yet, so the worker must not have gone on to
    // ask the unit anything; one that did would ask at once.
    const auto deadline = std::chrono::steady_clock::now() + 200ms;
    while (unit.Count(CommandKind::kIdentity) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(unit.Count(CommandKind::kIdentity), 0u);
  });
  ASSERT_TRUE(WaitOnUiFor(
      [&](MainDialogLogic&, FakeView&) { return unit.Count(CommandKind::kIdentity) > 0; }));
  loop_.Call([&] { EXPECT_EQ(view_.steps.front(), "0/10"); });
}

}  // namespace
}  // namespace vessa::app::testing
