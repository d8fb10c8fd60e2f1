#include "midi/alsa/driver.h"

#include <alsa/asoundlib.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "midi/alsa/input.h"
#include "midi/alsa/output.h"
#include "midi/alsa/port_names.h"

namespace vessa::midi::alsa {
namespace {

// What tells one listed port from any other: the card by its id and long
// name (for a USB device the long name says where it is plugged in), the
// device and subdevice, and their names. A card number alone goes to the
// next card plugged in once the old one has gone.
struct PortIdentity {
  int card = 0;
  int device = 0;
  unsigned subdevice = 0;
  std::string cardId;
  std::string cardName;
  std::string deviceName;
  std::string subdeviceName;

  bool operator==(const PortIdentity&) const = default;
};

// The key of a listed port.
struct ListedRawMidiPort : PortKey::Identity {
  explicit ListedRawMidiPort(PortIdentity identity) : identity(std::move(identity)) {}
  const PortIdentity identity;
};

struct RawMidiPort {
  std::string name;
  PortIdentity identity;
};

using PortList = std::vector<RawMidiPort>;

void QuietErrorHandler(const char*, int, const char*, int, const char*, ...) {}

// libasound reports failures on stderr by default; a machine without sound
// cards must list nothing and say nothing, and the operator never sees
// platform texts anyway. Set once, before any other call of ours.
void SilenceAlsa() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&QuietErrorHandler); });
}

// The name ALSA opens the port by: "hw:CARD,DEV,SUB".
std::string Address(const PortIdentity& port) {
  return "hw:" + std::to_string(port.card) + "," + std::to_string(port.device) + "," +
         std::to_string(port.subdevice);
}

// A card's control interface, closed when it goes.
class CardControl {
 public:
  explicit CardControl(int card) {
    if (snd_ctl_open(&control_, ("hw:" + std::to_string(card)).c_str(), 0) < 0) {
      control_ = nullptr;
    }
  }
  ~CardControl() {
    if (control_ != nullptr) snd_ctl_close(control_);
  }
  CardControl(const CardControl&) = delete;
  CardControl& operator=(const CardControl&) = delete;
  snd_ctl_t* get() const { return control_; }

 private:
  snd_ctl_t* control_ = nullptr;
};

struct CardNames {
  std::string id;
  std::string longName;
};

std::optional<CardNames> ReadCardNames(snd_ctl_t* control) {
  snd_ctl_card_info_t* info = nullptr;
  snd_ctl_card_info_alloca(&info);
  if (snd_ctl_card_info(control, info) < 0) return std::nullopt;
  return CardNames{snd_ctl_card_info_get_id(info), snd_ctl_card_info_get_longname(info)};
}

struct DeviceNames {
  std::string device;
  std::vector<std::string> subdevices;  // one per subdevice, empty when unknown
};

// Nothing when the device has no stream in that direction.
std::optional<DeviceNames> ReadDeviceNames(snd_ctl_t* control, int device,
                                           snd_rawmidi_stream_t stream) {
  snd_rawmidi_info_t* info = nullptr;
  snd_rawmidi_info_alloca(&info);
  snd_rawmidi_info_set_device(info, static_cast<unsigned>(device));
  snd_rawmidi_info_set_stream(info, stream);
  snd_rawmidi_info_set_subdevice(info, 0);
  if (snd_ctl_rawmidi_info(control, info) < 0) return std::nullopt;

  DeviceNames names{snd_rawmidi_info_get_name(info), {}};
  const unsigned count = snd_rawmidi_info_get_subdevices_count(info);
  for (unsigned subdevice = 0; subdevice < count; ++subdevice) {
    snd_rawmidi_info_set_subdevice(info, subdevice);
    const bool known = snd_ctl_rawmidi_info(control, info) >= 0;
    names.subdevices.emplace_back(known ? snd_rawmidi_info_get_subdevice_name(info) : "");
  }
  return names;
}

PortIdentity Identify(int card, int device, unsigned subdevice, const CardNames& cardNames,
                      const DeviceNames& names) {
  return {card,
          device,
          subdevice,
          cardNames.id,
          cardNames.longName,
          names.device,
          names.subdevices[subdevice]};
}

void AddCardPorts(int card, snd_rawmidi_stream_t stream, PortList& ports) {
  const CardControl control(card);
  if (control.get() == nullptr) return;
  const auto cardNames = ReadCardNames(control.get());
  if (!cardNames) return;
  int device = -1;
  while (snd_ctl_rawmidi_next_device(control.get(), &device) >= 0 && device >= 0) {
    const auto names = ReadDeviceNames(control.get(), device, stream);
    if (!names) continue;
    const std::vector<std::string> portNames = SubdevicePortNames(names->device, names->subdevices);
    for (unsigned subdevice = 0; subdevice < names->subdevices.size(); ++subdevice) {
      const PortIdentity identity = Identify(card, device, subdevice, *cardNames, *names);
      // A port must be listed under something the operator can pick.
      const std::string& name = portNames[subdevice];
      ports.push_back({name.empty() ? Address(identity) : name, identity});
    }
  }
}

std::vector<PortEntry> ListPorts(snd_rawmidi_stream_t stream) {
  SilenceAlsa();
  PortList ports;
  int card = -1;
  while (snd_card_next(&card) >= 0 && card >= 0) AddCardPorts(card, stream, ports);

  std::vector<std::string> names;
  for (const RawMidiPort& port : ports) names.push_back(port.name);
  NumberRepeatedNames(names);
  std::vector<PortEntry> entries;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    entries.push_back(
        {names[i], PortKey(std::make_shared<const ListedRawMidiPort>(ports[i].identity))});
  }
  return entries;
}

// Whether the port at the listed address is still the one listed.
bool StillThere(const PortIdentity& listed, snd_rawmidi_stream_t stream) {
  const CardControl control(listed.card);
  if (control.get() == nullptr) return false;
  const auto cardNames = ReadCardNames(control.get());
  const auto names = ReadDeviceNames(control.get(), listed.device, stream);
  if (!cardNames || !names || listed.subdevice >= names->subdevices.size()) return false;
  return Identify(listed.card, listed.device, listed.subdevice, *cardNames, *names) == listed;
}

// Opens the port listed, or nothing when another stands at its address. The
// check before keeps any other device from being opened at all; the check
// once open cannot be outrun, since a card's number is not given to another
// card while a handle on it is open.
template <typename Connection, typename Open>
std::unique_ptr<Connection> OpenListed(const PortKey& key, snd_rawmidi_stream_t stream, Open open) {
  const ListedRawMidiPort* port = key.As<ListedRawMidiPort>();
  if (port == nullptr || !StillThere(port->identity, stream)) return nullptr;
  std::unique_ptr<Connection> connection = open(Address(port->identity));
  if (connection && !StillThere(port->identity, stream)) {
    static_cast<void>(connection->Close());  // never used: nothing of ours is in it
    return nullptr;
  }
  return connection;
}

class AlsaDriver : public MidiDriver {
 public:
  std::vector<PortEntry> ListInputs() override { return ListPorts(SND_RAWMIDI_STREAM_INPUT); }
  std::vector<PortEntry> ListOutputs() override { return ListPorts(SND_RAWMIDI_STREAM_OUTPUT); }

  std::unique_ptr<InputConnection> OpenInput(const PortKey& key, InputHandler handler) override {
    return OpenListed<InputConnection>(
        key, SND_RAWMIDI_STREAM_INPUT,
        [&](const std::string& address) { return OpenRawMidiInput(address, std::move(handler)); });
  }

  std::unique_ptr<OutputConnection> OpenOutput(const PortKey& key) override {
    return OpenListed<OutputConnection>(key, SND_RAWMIDI_STREAM_OUTPUT, &OpenRawMidiOutput);
  }
};

}  // namespace

std::unique_ptr<MidiDriver> CreateAlsaDriver() {
  return std::make_unique<AlsaDriver>();
}

}  // namespace vessa::midi::alsa
