#include "midi/winmm/driver.h"

#include "midi/winmm/input.h"
#include "midi/winmm/output.h"
#include "midi/winmm/port_names.h"

namespace vessa::midi::winmm {
namespace {

enum class Direction { kInput, kOutput };

// A device as a listing saw it. WinMM numbers devices afresh when one comes
// or goes, so the index alone may name another device later: the product
// name must still be the one listed there.
struct ListedDevice : PortKey::Identity {
  ListedDevice(const MidiDriver* driver, Direction direction, UINT device, std::wstring product)
      : driver(driver), direction(direction), device(device), product(std::move(product)) {}
  const MidiDriver* const driver;
  const Direction direction;
  const UINT device;
  const std::wstring product;
};

class WinmmDriver : public MidiDriver {
 public:
  explicit WinmmDriver(WinmmApi& api) : api_(api) {}

  std::vector<PortEntry> ListInputs() override {
    return List(Direction::kInput, InputProductNames(api_));
  }
  std::vector<PortEntry> ListOutputs() override {
    return List(Direction::kOutput, OutputProductNames(api_));
  }

  std::unique_ptr<InputConnection> OpenInput(const PortKey& key, InputHandler handler) override {
    const ListedDevice* listed = Listed(key, Direction::kInput);
    if (listed == nullptr) return nullptr;
    auto input = WinmmInput::Open(api_, listed->device, std::move(handler));
    // Checked again once open: the device may have changed places meanwhile.
    if (input && !StillThere(*listed)) return nullptr;
    return input;
  }

  std::unique_ptr<OutputConnection> OpenOutput(const PortKey& key) override {
    const ListedDevice* listed = Listed(key, Direction::kOutput);
    if (listed == nullptr) return nullptr;
    auto output = WinmmOutput::Open(api_, listed->device);
    if (output && !StillThere(*listed)) return nullptr;
    return output;
  }

 private:
  std::vector<PortEntry> List(Direction direction,
                              const std::vector<std::optional<std::wstring>>& products) {
    const std::vector<std::string> names = ListedNames(products);
    std::vector<PortEntry> entries;
    std::size_t next = 0;
    for (UINT device = 0; device < products.size(); ++device) {
      if (!products[device]) continue;
      entries.push_back({names[next++], PortKey(std::make_shared<const ListedDevice>(
                                            this, direction, device, *products[device]))});
    }
    return entries;
  }

  // The key's device when it is ours, of this direction, and still there.
  const ListedDevice* Listed(const PortKey& key, Direction direction) {
    const ListedDevice* listed = key.As<ListedDevice>();
    if (listed == nullptr || listed->driver != this || listed->direction != direction) {
      return nullptr;
    }
    return StillThere(*listed) ? listed : nullptr;
  }

  bool StillThere(const ListedDevice& listed) {
    const auto product = listed.direction == Direction::kInput
                             ? InputProductName(api_, listed.device)
                             : OutputProductName(api_, listed.device);
    return product == listed.product;
  }

  WinmmApi& api_;
};

}  // namespace

std::unique_ptr<MidiDriver> CreateWinmmDriver(WinmmApi& api) {
  return std::make_unique<WinmmDriver>(api);
}

std::unique_ptr<MidiDriver> CreateWinmmDriver() {
  return CreateWinmmDriver(SystemWinmm());
}

}  // namespace vessa::midi::winmm
