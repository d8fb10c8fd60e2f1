#include "midi/jack/driver.h"

#include <jack/jack.h>

#include <vector>

#include "midi/jack/client.h"
#include "midi/jack/input.h"
#include "midi/jack/output.h"
#include "midi/jack/port_names.h"

namespace vessa::midi::jack {
namespace {

// The key of a listed port: its full "client:port" name, which no other
// port carries while it exists.
struct ListedPort : PortKey::Identity {
  explicit ListedPort(std::string fullName) : fullName(std::move(fullName)) {}
  const std::string fullName;
};

// The names of our own clients that have ports now.
std::vector<std::string> OurClientNames() {
  std::vector<std::string> names;
  for (const LinkSide side : {LinkSide::kInput, LinkSide::kOutput}) {
    if (const auto client = OpenSharedClient(side)) {
      names.emplace_back(jack_get_client_name(client->Handle()));
    }
  }
  return names;
}

bool IsPortOf(const std::vector<std::string>& clientNames, const std::string& fullName) {
  for (const std::string& client : clientNames) {
    if (fullName.size() > client.size() && fullName.compare(0, client.size(), client) == 0 &&
        fullName[client.size()] == ':') {
      return true;
    }
  }
  return false;
}

// MIDI ports of other clients whose flags include `direction`. A client
// that only lists is opened for it and closed again: listing leaves no
// client of ours behind, let alone one the server runs every cycle.
std::vector<PortEntry> ListOtherPorts(unsigned long direction) {
  std::vector<std::string> fullNames;
  const std::vector<std::string> ours = OurClientNames();
  const ListingClient client;
  if (client.Handle() != nullptr) {
    const char** ports =
        jack_get_ports(client.Handle(), nullptr, JACK_DEFAULT_MIDI_TYPE, direction);
    for (const char** name = ports; name != nullptr && *name != nullptr; ++name) {
      if (!IsPortOf(ours, *name)) fullNames.emplace_back(*name);
    }
    jack_free(ports);
  }
  const std::vector<std::string> listed = ListedNames(fullNames);
  std::vector<PortEntry> entries;
  for (std::size_t i = 0; i < fullNames.size(); ++i) {
    entries.push_back({listed[i], PortKey(std::make_shared<const ListedPort>(fullNames[i]))});
  }
  return entries;
}

class JackDriver : public MidiDriver {
 public:
  // Our inputs listen to other clients' outputs, and the other way round.
  std::vector<PortEntry> ListInputs() override { return ListOtherPorts(JackPortIsOutput); }
  std::vector<PortEntry> ListOutputs() override { return ListOtherPorts(JackPortIsInput); }

  // A port that has gone since it was listed fails to connect.
  std::unique_ptr<InputConnection> OpenInput(const PortKey& key, InputHandler handler) override {
    const ListedPort* source = key.As<ListedPort>();
    if (source == nullptr) return nullptr;
    return JackInput::Open(SharedClient(LinkSide::kInput), source->fullName, std::move(handler));
  }
  std::unique_ptr<OutputConnection> OpenOutput(const PortKey& key) override {
    const ListedPort* destination = key.As<ListedPort>();
    if (destination == nullptr) return nullptr;
    return JackOutput::Open(SharedClient(LinkSide::kOutput), destination->fullName);
  }
};

}  // namespace

std::unique_ptr<MidiDriver> CreateJackDriver() {
  return std::make_unique<JackDriver>();
}

}  // namespace vessa::midi::jack
