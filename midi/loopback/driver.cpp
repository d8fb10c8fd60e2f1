#include "midi/loopback/driver.h"

#include <mutex>
#include <vector>

#include "midi/loopback/device.h"
#include "midi/loopback/input.h"
#include "midi/loopback/output.h"

namespace vessa::midi::loopback {

namespace {

// The far side's handle. Dropping it detaches the device: the host's sends
// to it fail from then on, though open connections stay safe to use.
class DeviceHandle : public LoopbackDevice {
 public:
  explicit DeviceHandle(std::shared_ptr<DeviceCore> core) : core_(std::move(core)) {}
  ~DeviceHandle() override { core_->Detach(); }

  void SetReceiver(std::function<void(std::span<const std::uint8_t>)> receiver) override {
    core_->SetReceiver(std::move(receiver));
  }
  bool Send(std::span<const std::uint8_t> message) override { return core_->SendToHost(message); }
  const std::string& Name() const override { return core_->Name(); }

 private:
  const std::shared_ptr<DeviceCore> core_;
};

// A device as a listing saw it. The device itself is the key: one removed
// and another added under the same name is not the port that was listed.
struct ListedDevice : PortKey::Identity {
  ListedDevice(const LoopbackDriver* driver, std::weak_ptr<DeviceCore> device)
      : driver(driver), device(std::move(device)) {}
  const LoopbackDriver* const driver;
  const std::weak_ptr<DeviceCore> device;
};

class LoopbackDriverImpl : public LoopbackDriver {
 public:
  std::shared_ptr<LoopbackDevice> AddDevice(const std::string& name) override {
    auto core = std::make_shared<DeviceCore>(name);
    std::lock_guard lock(mutex_);
    devices_.push_back(core);
    return std::make_shared<DeviceHandle>(std::move(core));
  }

  // Every device is both an input and an output, at the same place.
  std::vector<PortEntry> ListInputs() override { return List(); }
  std::vector<PortEntry> ListOutputs() override { return List(); }

  std::unique_ptr<InputConnection> OpenInput(const PortKey& key, InputHandler handler) override {
    return LoopbackInput::Open(StillPresent(key), std::move(handler));
  }

  std::unique_ptr<OutputConnection> OpenOutput(const PortKey& key) override {
    auto device = StillPresent(key);
    if (!device) return nullptr;
    return std::make_unique<LoopbackOutput>(std::move(device));
  }

 private:
  // Forgets devices whose handle and connections are all gone.
  std::vector<PortEntry> List() {
    std::lock_guard lock(mutex_);
    std::erase_if(devices_, [](const std::weak_ptr<DeviceCore>& d) { return d.expired(); });
    std::vector<PortEntry> listed;
    for (const auto& device : devices_) {
      if (auto core = device.lock()) {
        listed.push_back({core->Name(), PortKey(std::make_shared<const ListedDevice>(this, core))});
      }
    }
    return listed;
  }

  // The very device this driver listed under the key, unless its far side
  // has gone.
  std::shared_ptr<DeviceCore> StillPresent(const PortKey& key) const {
    const ListedDevice* listed = key.As<ListedDevice>();
    if (listed == nullptr || listed->driver != this) return nullptr;
    auto device = listed->device.lock();
    if (!device || device->Detached()) return nullptr;
    return device;
  }

  std::mutex mutex_;
  std::vector<std::weak_ptr<DeviceCore>> devices_;
};

}  // namespace

std::unique_ptr<LoopbackDriver> CreateLoopbackDriver() {
  return std::make_unique<LoopbackDriverImpl>();
}

}  // namespace vessa::midi::loopback
