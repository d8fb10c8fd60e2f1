// The operator picks from the lists, the devices change, then Execute: the
// port that was picked is opened or nothing is; another device that has come
// to stand at the same place in the list is never written to.

#include <gtest/gtest.h>

#include <string>

#include "dialog_fixture.h"
#include "qt_test_environment.h"
#include "seen_box.h"
#include "tests/support/case_name.h"
#include "tests/support/device_bench.h"
#include "tests/support/dialog_cases.h"

namespace vessa::app::testing {
namespace {

using vessa::testing::DeviceBench;
using vessa::testing::PortsChangedCase;

class PortsChangedAfterListing : public DialogFixture,
                                 public ::testing::WithParamInterface<PortsChangedCase> {};

TEST_P(PortsChangedAfterListing, ExecuteSaysThePortCannotBeOpenedAndWritesToNoOtherDevice) {
  const PortsChangedCase& c = GetParam();
  DeviceBench bench(rig_.Driver());
  vessa::testing::PlugUnitAndSpare(bench);
  Open(1);
  MidiIn().setCurrentIndex(c.inSelection);
  MidiOut().setCurrentIndex(c.outSelection);

  c.change(bench);
  SeenBox seen;
  ModalWatcher watcher(RecordAndDismiss(seen), dialog_.get());
  Execute().click();
  ASSERT_TRUE(WaitUntil([&] { return watcher.Handled(); }));

  EXPECT_EQ(seen.text.toStdString(), c.text);
  EXPECT_EQ(State(), ControlState::kReady);
  EXPECT_FALSE(dialog_->Session().WorkerRunning());
  // No run started: nothing was sent anywhere, and no input is open.
  for (const std::string& label : bench.Labels()) {
    EXPECT_FALSE(bench.HeardAnything(label)) << label;
    EXPECT_FALSE(bench.ReachesTheHost(label)) << label;
  }
}

INSTANTIATE_TEST_SUITE_P(MainDialog, PortsChangedAfterListing,
                         ::testing::ValuesIn(vessa::testing::kPortsChangedCases),
                         vessa::testing::NameOfCase());

}  // namespace
}  // namespace vessa::app::testing
