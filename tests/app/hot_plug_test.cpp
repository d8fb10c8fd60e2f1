// The operator picks from the lists, the devices change, then Execute: the
// port that was picked is opened or nothing is; another device that has come
// to stand at the same place in the list is never written to.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "qt_test_environment.h"
#include "seen_box.h"
#include "tests/midi/message_inbox.h"

namespace vessa::app::testing {
namespace {

constexpr const char* kSpareName = "USB Audio Device (2)";

// Devices that record what the host sends them, by label.
class Bench {
 public:
  explicit Bench(midi::loopback::LoopbackDriver& driver) : driver_(driver) {}
  void Plug(const std::string& label, const std::string& name) {
    auto device = driver_.AddDevice(name);
    auto inbox = std::make_unique<midi::MessageInbox>();
    device->SetReceiver(inbox->Sink());
    plugged_[label] = {std::move(device), std::move(inbox)};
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
  struct Plugged {
    std::shared_ptr<midi::loopback::LoopbackDevice> device;
    std::unique_ptr<midi::MessageInbox> inbox;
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

class PortsChangedAfterListing : public DialogFixture,
                                 public ::testing::WithParamInterface<HotPlugCase> {};

TEST_P(PortsChangedAfterListing, ExecuteSaysThePortCannotBeOpenedAndWritesToNoOtherDevice) {
  const HotPlugCase& c = GetParam();
  Bench bench(*driver_);
  bench.Plug("unit", kUnitPortName);
  bench.Plug("spare", kSpareName);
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

INSTANTIATE_TEST_SUITE_P(
    MainDialog, PortsChangedAfterListing,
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
