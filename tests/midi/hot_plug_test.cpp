// A port list can change between listing and opening: an index opens the
// port that stood there when the list was taken, or nothing when that port
// has gone; never another port that has come to stand at that place since.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "midi/composite_driver.h"
#include "midi/loopback/driver.h"
#include "midi/midi_in_port.h"
#include "midi/midi_out_port.h"
#include "tests/midi/message_inbox.h"

namespace vessa::midi {
namespace {

// Two loopback backends listed one after the other, as the system driver
// lists its backends: a device plugged into the front one comes before every
// device of the back one.
enum class Backend { kFront, kBack };

class HotPlugRig {
 public:
  HotPlugRig() {
    auto front = loopback::CreateLoopbackDriver();
    auto back = loopback::CreateLoopbackDriver();
    front_ = front.get();
    back_ = back.get();
    std::vector<std::unique_ptr<MidiDriver>> backends;
    backends.push_back(std::move(front));
    backends.push_back(std::move(back));
    driver_ = CreateCompositeDriver(std::move(backends));
  }

  // `label` tells devices apart in the test; `name` is what the list shows.
  void Plug(const std::string& label, Backend backend, const std::string& name) {
    auto device = (backend == Backend::kFront ? front_ : back_)->AddDevice(name);
    auto inbox = std::make_unique<MessageInbox>();
    device->SetReceiver(inbox->Sink());
    plugged_[label] = {std::move(device), std::move(inbox)};
  }
  void Unplug(const std::string& label) { plugged_.erase(label); }

  MidiDriver& Driver() { return *driver_; }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (const auto& [label, device] : plugged_) labels.push_back(label);
    return labels;
  }
  loopback::LoopbackDevice& Device(const std::string& label) { return *plugged_.at(label).device; }
  MessageInbox& Inbox(const std::string& label) { return *plugged_.at(label).inbox; }

 private:
  struct Plugged {
    std::shared_ptr<loopback::LoopbackDevice> device;
    std::unique_ptr<MessageInbox> inbox;
  };

  loopback::LoopbackDriver* front_ = nullptr;
  loopback::LoopbackDriver* back_ = nullptr;
  std::unique_ptr<MidiDriver> driver_;
  std::map<std::string, Plugged> plugged_;
};

struct PluggedDevice {
  std::string label;
  Backend backend;
  std::string name;
};

struct HotPlugCase {
  const char* what;
  std::vector<PluggedDevice> listed;  // in list order
  std::function<void(HotPlugRig&)> change;
  std::string chosen;  // label of the device picked from the list
  bool chosenStays;
};

void PrintTo(const HotPlugCase& c, std::ostream* os) {
  *os << c.what;
}

template <typename Port>
std::vector<std::string> ListNames(const Port& port) {
  std::vector<std::string> names;
  const std::uint32_t count = port.GetDeviceCount();
  for (std::uint32_t i = 0; i < count; ++i) names.push_back(port.GetDeviceName(i));
  return names;
}

const std::vector<std::uint8_t> kMessage = {0xF0, 0x7D, 0x01, 0x02, 0xF7};

class HotPlug : public ::testing::TestWithParam<HotPlugCase> {};

TEST_P(HotPlug, AnIndexOpensThePortListedThereOrNothing) {
  const HotPlugCase& c = GetParam();
  HotPlugRig rig;
  for (const PluggedDevice& device : c.listed) rig.Plug(device.label, device.backend, device.name);
  MidiInPort in(rig.Driver());
  MidiOutPort out(rig.Driver());
  std::vector<std::string> listedNames;
  for (const PluggedDevice& device : c.listed) listedNames.push_back(device.name);
  ASSERT_EQ(ListNames(in), listedNames);
  ASSERT_EQ(ListNames(out), listedNames);
  std::uint32_t index = 0;
  while (c.listed[index].label != c.chosen) ++index;

  c.change(rig);
  in.DeviceIndex = index;
  const int inOpened = in.Open();
  const int outOpened = out.Open(index);

  EXPECT_EQ(inOpened, c.chosenStays ? 1 : 0);
  EXPECT_EQ(outOpened, c.chosenStays ? 1 : 0);
  // Only the device chosen may hear from the host or reach it.
  MidiHeader header;
  std::vector<std::uint8_t> bytes = kMessage;
  header.data = bytes.data();
  header.bufferLength = static_cast<std::uint32_t>(bytes.size());
  EXPECT_EQ(out.SendLongMessage(&header), c.chosenStays ? 1 : 0);
  if (c.chosenStays && outOpened == 1) {
    EXPECT_EQ(rig.Inbox(c.chosen).WaitFor(1).size(), 1u);
  }
  for (const std::string& label : rig.Labels()) {
    const bool chosen = c.chosenStays && label == c.chosen;
    EXPECT_EQ(rig.Device(label).Send(kMessage), chosen) << label << " reached the host";
    if (!chosen) {
      EXPECT_TRUE(rig.Inbox(label).WaitFor(0).empty()) << label << " heard the host";
    }
  }
  out.Close();
  in.Close();
}

const std::string kUnitName = "ORVANE Vessa Series";

INSTANTIATE_TEST_SUITE_P(
    PortLayer, HotPlug,
    ::testing::Values(
        HotPlugCase{"nothing changed",
                    {{"unit", Backend::kFront, kUnitName}},
                    [](HotPlugRig&) {},
                    "unit",
                    true},
        HotPlugCase{"a device listed before it removed",
                    {{"first", Backend::kFront, "USB Audio Device"},
                     {"unit", Backend::kFront, kUnitName},
                     {"last", Backend::kFront, "Other"}},
                    [](HotPlugRig& rig) { rig.Unplug("first"); },
                    "unit",
                    true},
        HotPlugCase{"a device added in front of it",
                    {{"unit", Backend::kBack, kUnitName}},
                    [](HotPlugRig& rig) { rig.Plug("newcomer", Backend::kFront, "Other"); },
                    "unit",
                    true},
        HotPlugCase{"the device listed removed, the next one moved up",
                    {{"unit", Backend::kFront, kUnitName}, {"next", Backend::kFront, "Other"}},
                    [](HotPlugRig& rig) { rig.Unplug("unit"); },
                    "unit",
                    false},
        HotPlugCase{"the device listed replaced by another of the same name",
                    {{"unit", Backend::kFront, kUnitName}},
                    [](HotPlugRig& rig) {
                      rig.Unplug("unit");
                      rig.Plug("twin", Backend::kFront, kUnitName);
                    },
                    "unit",
                    false},
        HotPlugCase{"the device listed removed and another added in front",
                    {{"unit", Backend::kBack, kUnitName}},
                    [](HotPlugRig& rig) {
                      rig.Unplug("unit");
                      rig.Plug("newcomer", Backend::kFront, kUnitName);
                    },
                    "unit",
                    false},
        // Another list (a second copy of the dialog's, or a command-line
        // listing) counting the changed ports leaves this port's count alone.
        HotPlugCase{"a device added in front, and counted by other ports",
                    {{"unit", Backend::kBack, kUnitName}},
                    [](HotPlugRig& rig) {
                      rig.Plug("newcomer", Backend::kFront, "Other");
                      MidiInPort otherIn(rig.Driver());
                      MidiOutPort otherOut(rig.Driver());
                      ASSERT_EQ(otherIn.GetDeviceCount(), 2u);
                      ASSERT_EQ(otherOut.GetDeviceCount(), 2u);
                    },
                    "unit",
                    true}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// After a new count (Rescan Device) an index means what that count lists
// there, even when the output port has another device open at that index.
TEST(HotPlugRecount, AnOpenOutputPortFollowsItsIndexToTheNewCount) {
  HotPlugRig rig;
  rig.Plug("unit", Backend::kBack, kUnitName);
  MidiOutPort out(rig.Driver());
  ASSERT_EQ(ListNames(out), std::vector<std::string>{kUnitName});
  ASSERT_EQ(out.Open(0), 1);

  rig.Plug("newcomer", Backend::kFront, "Other");
  ASSERT_EQ(ListNames(out), (std::vector<std::string>{"Other", kUnitName}));
  ASSERT_EQ(out.Open(0), 1);
  MidiHeader header;
  std::vector<std::uint8_t> bytes = kMessage;
  header.data = bytes.data();
  header.bufferLength = static_cast<std::uint32_t>(bytes.size());
  ASSERT_EQ(out.SendLongMessage(&header), 1);
  EXPECT_EQ(rig.Inbox("newcomer").WaitFor(1).size(), 1u);
  EXPECT_TRUE(rig.Inbox("unit").WaitFor(0).empty());
}

}  // namespace
}  // namespace vessa::midi
