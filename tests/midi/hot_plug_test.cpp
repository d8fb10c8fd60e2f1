// A port list can change between listing and opening: an index opens the
// port that stood there when the list was taken, or nothing when that port
// has gone; never another port that has come to stand at that place since.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "midi/composite_driver.h"
#include "midi/loopback/driver.h"
#include "midi/midi_in_port.h"
#include "midi/midi_out_port.h"
#include "tests/midi/send_long.h"
#include "tests/support/case_name.h"
#include "tests/support/device_bench.h"
#include "tests/support/listed_names.h"
#include "tests/support/sysex.h"

namespace vessa::midi {
namespace {

using testing::SendLong;
using vessa::testing::DeviceBench;
using vessa::testing::ListedNames;

// Two loopback backends listed one after the other, as the system driver
// lists its backends: a device plugged into the front one comes before every
// device of the back one.
enum class Backend { kFront, kBack };

class HotPlugRig {
 public:
  HotPlugRig() : HotPlugRig(loopback::CreateLoopbackDriver(), loopback::CreateLoopbackDriver()) {}

  // `label` tells devices apart in the test; `name` is what the list shows.
  void Plug(const std::string& label, Backend backend, const std::string& name) {
    bench_.PlugInto(backend == Backend::kFront ? front_ : back_, label, name);
  }
  void Unplug(const std::string& label) { bench_.Unplug(label); }

  MidiDriver& Driver() { return *driver_; }
  DeviceBench& Bench() { return bench_; }

 private:
  HotPlugRig(std::unique_ptr<loopback::LoopbackDriver> front,
             std::unique_ptr<loopback::LoopbackDriver> back)
      : front_(*front), back_(*back), driver_(Composite(std::move(front), std::move(back))) {}

  static std::unique_ptr<MidiDriver> Composite(std::unique_ptr<MidiDriver> front,
                                               std::unique_ptr<MidiDriver> back) {
    std::vector<std::unique_ptr<MidiDriver>> backends;
    backends.push_back(std::move(front));
    backends.push_back(std::move(back));
    return CreateCompositeDriver(std::move(backends));
  }

  loopback::LoopbackDriver& front_;
  loopback::LoopbackDriver& back_;
  std::unique_ptr<MidiDriver> driver_;
  // The devices go before the backends that list them.
  DeviceBench bench_{front_};
};

struct PluggedDevice {
  std::string label;
  Backend backend;
  std::string name;
};

struct HotPlugCase {
  const char* name;
  std::vector<PluggedDevice> listed;  // in list order
  std::function<void(HotPlugRig&)> change;
  std::string chosen;  // label of the device picked from the list
  bool chosenStays;
};

void PrintTo(const HotPlugCase& c, std::ostream* os) {
  *os << c.name;
}

const std::vector<std::uint8_t> kMessage = vessa::testing::SysEx(5);

class HotPlug : public ::testing::TestWithParam<HotPlugCase> {};

TEST_P(HotPlug, AnIndexOpensThePortListedThereOrNothing) {
  const HotPlugCase& c = GetParam();
  HotPlugRig rig;
  for (const PluggedDevice& device : c.listed) rig.Plug(device.label, device.backend, device.name);
  MidiInPort in(rig.Driver());
  MidiOutPort out(rig.Driver());
  std::vector<std::string> listedNames;
  for (const PluggedDevice& device : c.listed) listedNames.push_back(device.name);
  ASSERT_EQ(ListedNames(in), listedNames);
  ASSERT_EQ(ListedNames(out), listedNames);
  std::uint32_t index = 0;
  while (c.listed[index].label != c.chosen) ++index;

  c.change(rig);
  in.DeviceIndex = index;
  const int inOpened = in.Open();
  const int outOpened = out.Open(index);

  EXPECT_EQ(inOpened, c.chosenStays ? 1 : 0);
  EXPECT_EQ(outOpened, c.chosenStays ? 1 : 0);
  // Only the device chosen may hear from the host or reach it.
  EXPECT_EQ(SendLong(out, kMessage), c.chosenStays ? 1 : 0);
  DeviceBench& bench = rig.Bench();
  if (c.chosenStays && outOpened == 1) {
    EXPECT_EQ(bench.Inbox(c.chosen).WaitFor(1).size(), 1u);
  }
  for (const std::string& label : bench.Labels()) {
    const bool chosen = c.chosenStays && label == c.chosen;
    EXPECT_EQ(bench.Device(label).Send(kMessage), chosen) << label << " reached the host";
    if (!chosen) {
      EXPECT_FALSE(bench.HeardAnything(label)) << label << " heard the host";
    }
  }
  out.Close();
  in.Close();
}

const std::string kUnitName = "ORVANE Vessa Series";

INSTANTIATE_TEST_SUITE_P(
    PortLayer, HotPlug,
    ::testing::Values(
        HotPlugCase{.name = "nothing changed",
                    .listed = {{.label = "unit", .backend = Backend::kFront, .name = kUnitName}},
                    .change = [](HotPlugRig&) {},
                    .chosen = "unit",
                    .chosenStays = true},
        HotPlugCase{
            .name = "a device listed before it removed",
            .listed = {{.label = "first", .backend = Backend::kFront, .name = "USB Audio Device"},
                       {.label = "unit", .backend = Backend::kFront, .name = kUnitName},
                       {.label = "last", .backend = Backend::kFront, .name = "Other"}},
            .change = [](HotPlugRig& rig) { rig.Unplug("first"); },
            .chosen = "unit",
            .chosenStays = true},
        HotPlugCase{
            .name = "a device added in front of it",
            .listed = {{.label = "unit", .backend = Backend::kBack, .name = kUnitName}},
            .change = [](HotPlugRig& rig) { rig.Plug("newcomer", Backend::kFront, "Other"); },
            .chosen = "unit",
            .chosenStays = true},
        HotPlugCase{.name = "the device listed removed, the next one moved up",
                    .listed = {{.label = "unit", .backend = Backend::kFront, .name = kUnitName},
                               {.label = "next", .backend = Backend::kFront, .name = "Other"}},
                    .change = [](HotPlugRig& rig) { rig.Unplug("unit"); },
                    .chosen = "unit",
                    .chosenStays = false},
        HotPlugCase{.name = "the device listed replaced by another of the same name",
                    .listed = {{.label = "unit", .backend = Backend::kFront, .name = kUnitName}},
                    .change =
                        [](HotPlugRig& rig) {
                          rig.Unplug("unit");
                          rig.Plug("twin", Backend::kFront, kUnitName);
                        },
                    .chosen = "unit",
                    .chosenStays = false},
        HotPlugCase{.name = "the device listed removed and another added in front",
                    .listed = {{.label = "unit", .backend = Backend::kBack, .name = kUnitName}},
                    .change =
                        [](HotPlugRig& rig) {
                          rig.Unplug("unit");
                          rig.Plug("newcomer", Backend::kFront, kUnitName);
                        },
                    .chosen = "unit",
                    .chosenStays = false},
        // Another list (a second copy of the dialog's, or a command-line
        // listing) counting the changed ports leaves this port's count alone.
        HotPlugCase{.name = "a device added in front, and counted by other ports",
                    .listed = {{.label = "unit", .backend = Backend::kBack, .name = kUnitName}},
                    .change =
                        [](HotPlugRig& rig) {
                          rig.Plug("newcomer", Backend::kFront, "Other");
                          MidiInPort otherIn(rig.Driver());
                          MidiOutPort otherOut(rig.Driver());
                          ASSERT_EQ(otherIn.GetDeviceCount(), 2u);
                          ASSERT_EQ(otherOut.GetDeviceCount(), 2u);
                        },
                    .chosen = "unit",
                    .chosenStays = true}),
    vessa::testing::NameOfCase());

// After a new count (Rescan Device) an index means what that count lists
// there, even when the output port has another device open at that index.
TEST(HotPlugRecount, AnOpenOutputPortFollowsItsIndexToTheNewCount) {
  HotPlugRig rig;
  rig.Plug("unit", Backend::kBack, kUnitName);
  MidiOutPort out(rig.Driver());
  ASSERT_EQ(ListedNames(out), std::vector<std::string>{kUnitName});
  ASSERT_EQ(out.Open(0), 1);

  rig.Plug("newcomer", Backend::kFront, "Other");
  ASSERT_EQ(ListedNames(out), (std::vector<std::string>{"Other", kUnitName}));
  ASSERT_EQ(out.Open(0), 1);
  ASSERT_EQ(SendLong(out, kMessage), 1);
  EXPECT_EQ(rig.Bench().Inbox("newcomer").WaitFor(1).size(), 1u);
  EXPECT_FALSE(rig.Bench().HeardAnything("unit"));
}

}  // namespace
}  // namespace vessa::midi
