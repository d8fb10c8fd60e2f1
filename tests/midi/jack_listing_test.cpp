// Port lists and connections against a running JACK server.

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "midi/common/port_lists.h"
#include "midi/jack/client.h"
#include "midi/jack/driver.h"
#include "midi/jack/virtual_ports.h"
#include "midi/loopback/driver.h"
#include "midi/midi_in_port.h"
#include "midi/midi_out_port.h"
#include "midi/system_driver.h"
#include "tests/midi/jack_test_support.h"
#include "tests/support/case_name.h"
#include "tests/support/listed_names.h"

namespace vessa::midi::jack {
namespace {

// Appends the process id so that clients from tests running side by side on one server get
// distinct names: in process 4242, "vessa-multi" becomes "vessa-multi-4242". A name that is
// already taken is refused, as the last test shows.
std::string UniqueName(const std::string& stem) {
  return stem + "-" + std::to_string(getpid());
}

// Gives names.size() when wanted is absent, since find then returns end. For example, {"a", "b"}
// searched for "c" gives 2, which is why callers compare the result against size() before using
// it.
std::uint32_t IndexOf(const std::vector<std::string>& names, const std::string& wanted) {
  return static_cast<std::uint32_t>(std::find(names.begin(), names.end(), wanted) - names.begin());
}

// The key of the port listed under `wanted`; an empty key when there is none.
PortKey KeyOf(const std::vector<PortEntry>& entries, const std::string& wanted) {
  for (const PortEntry& entry : entries) {
    if (entry.name == wanted) return entry.key;
  }
  return PortKey();
}

bool Contains(const std::vector<std::string>& names, const std::string& wanted) {
  return std::find(names.begin(), names.end(), wanted) != names.end();
}

// A plain client that a test shapes port by port.
class RawClient {
 public:
  // JackNoStartServer makes the open fail rather than launch a server, so client_ may be null;
  // each test asserts get() before using the client.
  explicit RawClient(const std::string& name)
      : client_(jack_client_open(name.c_str(), JackNoStartServer, nullptr)) {}
  ~RawClient() {
    if (client_ != nullptr) jack_client_close(client_);
  }
  jack_client_t* get() const { return client_; }
  // Flags pick the direction. A JACK output port is a source, which the driver lists among its
  // inputs.
  void AddMidiPort(const char* name, unsigned long flags) {
    ASSERT_NE(jack_port_register(client_, name, JACK_DEFAULT_MIDI_TYPE, flags, 0), nullptr);
  }
  // Full names of the ports wired to port. JACK hands back a null-terminated array, or null when
  // there are none, and the loop stops on either, so an unconnected port gives an empty vector.
  std::vector<std::string> ConnectionsOf(const std::string& port) const {
    std::vector<std::string> result;
    const char** names =
        jack_port_get_all_connections(client_, jack_port_by_name(client_, port.c_str()));
    for (const char** name = names; name != nullptr && *name != nullptr; ++name)
      result.emplace_back(*name);
    jack_free(names);
    return result;
  }

 private:
  jack_client_t* client_;
};

// multi has two output ports and one input port; the unit has one port each way. Output ports feed
// the driver's inputs, so multi's two are listed as "client:port", while its lone input port
// appears among outputs under the client name alone. The unit is listed by its name both ways.
TEST(JackListing, PortsAreNamedByClientUnlessItHasSeveralInThatDirection) {
  const std::string name = UniqueName("vessa-multi");
  RawClient multi(name);
  ASSERT_NE(multi.get(), nullptr);
  multi.AddMidiPort("a", JackPortIsOutput);
  multi.AddMidiPort("b", JackPortIsOutput);
  multi.AddMidiPort("c", JackPortIsInput);
  const std::string unit = UniqueName("ORVANE Vessa Series");
  auto pair = OpenVirtualPorts(unit, nullptr);
  ASSERT_NE(pair, nullptr);

  auto driver = CreateJackDriver();
  const std::vector<std::string> inputs = InputNames(*driver);
  const std::vector<std::string> outputs = OutputNames(*driver);
  EXPECT_TRUE(Contains(inputs, name + ":a"));
  EXPECT_TRUE(Contains(inputs, name + ":b"));
  EXPECT_FALSE(Contains(inputs, name));
  EXPECT_TRUE(Contains(outputs, name));
  EXPECT_TRUE(Contains(inputs, unit));
  EXPECT_TRUE(Contains(outputs, unit));
}

TEST(JackListing, OwnPortsAreNeverListed) {
  const std::string unit = UniqueName("vessa-own");
  auto pair = OpenVirtualPorts(unit, nullptr);
  ASSERT_NE(pair, nullptr);
  auto driver = CreateJackDriver();
  testing::Receiver receiver;
  auto input = driver->OpenInput(KeyOf(driver->ListInputs(), unit), receiver.Handler());
  auto output = driver->OpenOutput(KeyOf(driver->ListOutputs(), unit));
  ASSERT_TRUE(input && output);

  // Opening both ways makes the driver register ports of its own. rfind(ours, 0) == 0 would mean a
  // listed name starts with a shared client's "name:", so no name in either list may belong to
  // those clients.
  for (const LinkSide side : {LinkSide::kInput, LinkSide::kOutput}) {
    // The client the driver holds for that side. It is null when nothing is open that way, so this
    // also checks that each side has one.
    const auto client = OpenSharedClient(side);
    ASSERT_NE(client, nullptr);
    const std::string ours = std::string(jack_get_client_name(client->Handle())) + ":";
    for (const auto& names : {InputNames(*driver), OutputNames(*driver)}) {
      for (const std::string& listed : names) EXPECT_NE(listed.rfind(ours, 0), 0u) << listed;
    }
  }
}

// The server runs a client's callback every cycle for as long as it is
// active: listing leaves no client of ours with the server, and the clients
// that carry our ports go with the last port.
TEST(JackListing, NoClientOfOursOutlivesTheListingOrTheLastPort) {
  const std::string unit = UniqueName("vessa-clients");
  auto pair = OpenVirtualPorts(unit, nullptr);
  ASSERT_NE(pair, nullptr);
  RawClient probe(UniqueName("vessa-probe"));
  ASSERT_NE(probe.get(), nullptr);
  // Whether the server knows a client by that name: the lookup yields a uuid string or null, and
  // only the pointer's nullness is used after freeing it.
  const auto known = [&probe](const std::string& name) {
    char* uuid = jack_get_uuid_for_client_name(probe.get(), name.c_str());
    jack_free(uuid);
    return uuid != nullptr;
  };
  auto driver = CreateJackDriver();
  const PortKey in = KeyOf(driver->ListInputs(), unit);
  const PortKey out = KeyOf(driver->ListOutputs(), unit);
  // Listing is over by now. No client of the driver's may remain under that name, and no shared
  // client exists before an open.
  EXPECT_FALSE(known("vessa-list"));
  EXPECT_EQ(OpenSharedClient(LinkSide::kInput), nullptr);
  EXPECT_EQ(OpenSharedClient(LinkSide::kOutput), nullptr);

  testing::Receiver receiver;
  auto input = driver->OpenInput(in, receiver.Handler());
  auto output = driver->OpenOutput(out);
  ASSERT_TRUE(input && output);
  std::vector<std::string> names;
  for (const LinkSide side : {LinkSide::kInput, LinkSide::kOutput}) {
    const auto client = OpenSharedClient(side);
    ASSERT_NE(client, nullptr);
    names.emplace_back(jack_get_client_name(client->Handle()));
    EXPECT_TRUE(known(names.back()));
  }
  // Dropping both connections releases the last of our ports, so both recorded clients must leave
  // the server and no shared client may be handed out.
  input.reset();
  output.reset();
  for (const std::string& name : names) EXPECT_FALSE(known(name)) << name;
  EXPECT_EQ(OpenSharedClient(LinkSide::kInput), nullptr);
  EXPECT_EQ(OpenSharedClient(LinkSide::kOutput), nullptr);
}

TEST(JackListing, OpenConnectsAndCloseDisconnects) {
  const std::string unit = UniqueName("vessa-wires");
  auto pair = OpenVirtualPorts(unit, nullptr);
  ASSERT_NE(pair, nullptr);
  RawClient probe(UniqueName("vessa-probe"));
  ASSERT_NE(probe.get(), nullptr);
  auto driver = CreateJackDriver();

  testing::Receiver receiver;
  auto input = driver->OpenInput(KeyOf(driver->ListInputs(), unit), receiver.Handler());
  auto output = driver->OpenOutput(KeyOf(driver->ListOutputs(), unit));
  ASSERT_TRUE(input && output);
  // Each unit port should be wired to exactly one port, which the driver registered. Those names
  // are kept so that, after closing, the test can check the ports were unregistered and not only
  // disconnected.
  const std::vector<std::string> fromUnit = probe.ConnectionsOf(pair->OutputPortName());
  const std::vector<std::string> toUnit = probe.ConnectionsOf(pair->InputPortName());
  ASSERT_EQ(fromUnit.size(), 1u);
  ASSERT_EQ(toUnit.size(), 1u);

  EXPECT_EQ(input->Close(), Result::kOk);
  EXPECT_EQ(output->Close(), Result::kOk);
  EXPECT_TRUE(probe.ConnectionsOf(pair->OutputPortName()).empty());
  EXPECT_TRUE(probe.ConnectionsOf(pair->InputPortName()).empty());
  EXPECT_EQ(jack_port_by_name(probe.get(), fromUnit[0].c_str()), nullptr)
      << "port not unregistered";
  EXPECT_EQ(jack_port_by_name(probe.get(), toUnit[0].c_str()), nullptr) << "port not unregistered";
}

// A key that names no port of this backend: empty, or another backend's.
TEST(JackListing, KeyOfNoJackPortOpensNothing) {
  auto driver = CreateJackDriver();
  auto loopback = loopback::CreateLoopbackDriver();
  auto device = loopback->AddDevice("Unit");
  testing::Receiver receiver;
  // The empty key, and a key the loopback driver made for its device; device keeps that entry
  // listed, so at(0) exists.
  for (const PortKey& key : {PortKey(), loopback->ListInputs().at(0).key}) {
    EXPECT_EQ(driver->OpenInput(key, receiver.Handler()), nullptr);
    EXPECT_EQ(driver->OpenOutput(key), nullptr);
  }
}

// Units that come and go between listing and opening, seen through the
// system driver and the ports as the dialog sees them.
struct Units {
  // Listed ahead of the picked unit; the test asserts that order rather than assuming it.
  std::unique_ptr<VirtualPortPair> front;
  std::unique_ptr<VirtualPortPair> listed;
  // Stays null unless a case opens it; wired counts a null unit as 0.
  std::unique_ptr<VirtualPortPair> newcomer;
};

// change runs between listing and opening. listedStays says whether the picked unit survives it,
// and so whether both opens return 1 and that unit ends up with two connections.
struct JackHotPlugCase {
  const char* name;
  std::function<void(Units&)> change;
  bool listedStays;
};

void PrintTo(const JackHotPlugCase& c, std::ostream* os) {
  *os << c.name;
}

class JackHotPlug : public ::testing::TestWithParam<JackHotPlugCase> {};

TEST_P(JackHotPlug, AnIndexOpensThePortListedThereOrNothing) {
  const JackHotPlugCase& c = GetParam();
  Units units;
  units.front = OpenVirtualPorts(UniqueName("vessa-front"), nullptr);
  units.listed = OpenVirtualPorts(UniqueName("vessa-listed"), nullptr);
  ASSERT_TRUE(units.front && units.listed);
  const std::string listedName = units.listed->ClientName();

  MidiInPort in(SystemMidiDriver());
  MidiOutPort out(SystemMidiDriver());
  const std::vector<std::string> inputs = vessa::testing::ListedNames(in);
  const std::vector<std::string> outputs = vessa::testing::ListedNames(out);
  const std::uint32_t inIndex = IndexOf(inputs, listedName);
  const std::uint32_t outIndex = IndexOf(outputs, listedName);
  ASSERT_LT(inIndex, inputs.size());
  ASSERT_LT(outIndex, outputs.size());
  // A unit listed in front of the one picked, so that changes shift it.
  ASSERT_LT(IndexOf(inputs, units.front->ClientName()), inIndex);
  ASSERT_LT(IndexOf(outputs, units.front->ClientName()), outIndex);

  // The indices were taken before change. When front goes, the picked unit moves one place up, so
  // whatever sits at the old index afterwards is a different unit. Each port must open the unit
  // listed there, or nothing if that unit is gone.
  c.change(units);
  // The input port takes its index through DeviceIndex, the output port as the argument to Open.
  in.DeviceIndex = inIndex;
  EXPECT_EQ(in.Open(), c.listedStays ? 1 : 0);
  EXPECT_EQ(out.Open(outIndex), c.listedStays ? 1 : 0);

  RawClient probe(UniqueName("vessa-probe"));
  ASSERT_NE(probe.get(), nullptr);
  // Connections on a unit's two ports: a unit opened both ways has 2, an unopened or absent one
  // has 0.
  const auto wired = [&probe](const std::unique_ptr<VirtualPortPair>& unit) {
    return unit ? probe.ConnectionsOf(unit->OutputPortName()).size() +
                      probe.ConnectionsOf(unit->InputPortName()).size()
                : 0;
  };
  EXPECT_EQ(wired(units.listed), c.listedStays ? 2u : 0u);
  EXPECT_EQ(wired(units.front), 0u);
  EXPECT_EQ(wired(units.newcomer), 0u);
  out.Close();
  in.Close();
}

INSTANTIATE_TEST_SUITE_P(
    JackListing, JackHotPlug,
    ::testing::Values(JackHotPlugCase{.name = "a unit listed in front of it has gone",
                                      .change = [](Units& units) { units.front.reset(); },
                                      .listedStays = true},
                      JackHotPlugCase{.name = "the unit listed has gone and another has come",
                                      .change =
                                          [](Units& units) {
                                            units.listed.reset();
                                            units.newcomer = OpenVirtualPorts(
                                                UniqueName("vessa-newcomer"), nullptr);
                                            ASSERT_NE(units.newcomer, nullptr);
                                          },
                                      .listedStays = false}),
    vessa::testing::NameOfCase());

// The first unit keeps exactly the name asked for, and a second open under that name returns null
// rather than a renamed client.
TEST(JackVirtualPorts, NameAlreadyTakenIsRefused) {
  const std::string unit = UniqueName("vessa-twice");
  auto first = OpenVirtualPorts(unit, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ClientName(), unit);
  EXPECT_EQ(OpenVirtualPorts(unit, nullptr), nullptr);
}

}  // namespace
}  // namespace vessa::midi::jack
