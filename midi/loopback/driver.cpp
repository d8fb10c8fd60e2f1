#include "midi/loopback/driver.h"

#include <mutex>
#include <vector>

#include "midi/common/port_cache.h"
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
struct ListedDevice {
  std::weak_ptr<DeviceCore> device;
  std::string name;
};

class LoopbackDriverImpl : public LoopbackDriver {
 public:
  std::shared_ptr<LoopbackDevice> AddDevice(const std::string& name) override {
    auto core = std::make_shared<DeviceCore>(name);
    std::lock_guard lock(mutex_);
    devices_.push_back(core);
    return std::make_shared<DeviceHandle>(std::move(core));
  }

  // Every device is both an input and an output, under the same index.
  std::uint32_t InputCount() override { return inputs_.Refresh(); }
  std::string InputName(std::uint32_t index) override { return ListedName(inputs_, index); }
  std::uint32_t OutputCount() override { return outputs_.Refresh(); }
  std::string OutputName(std::uint32_t index) override { return ListedName(outputs_, index); }

  std::unique_ptr<InputConnection> OpenInput(std::uint32_t index, InputCallback callback,
                                             void* instance) override {
    return LoopbackInput::Open(StillPresent(inputs_, index), callback, instance);
  }

  std::unique_ptr<OutputConnection> OpenOutput(std::uint32_t index) override {
    auto device = StillPresent(outputs_, index);
    if (!device) return nullptr;
    return std::make_unique<LoopbackOutput>(std::move(device));
  }

 private:
  using Listing = PortCache<ListedDevice>;

  // Forgets devices whose handle and connections are all gone.
  std::vector<ListedDevice> List() {
    std::lock_guard lock(mutex_);
    std::erase_if(devices_, [](const std::weak_ptr<DeviceCore>& d) { return d.expired(); });
    std::vector<ListedDevice> listed;
    for (const auto& device : devices_) {
      if (auto core = device.lock()) listed.push_back({core, core->Name()});
    }
    return listed;
  }

  static std::string ListedName(Listing& listing, std::uint32_t index) {
    return listing.At(index).value_or(ListedDevice{}).name;
  }

  // The very device listed at that place, unless its far side has gone.
  static std::shared_ptr<DeviceCore> StillPresent(Listing& listing, std::uint32_t index) {
    const auto listed = listing.At(index);
    if (!listed) return nullptr;
    auto device = listed->device.lock();
    if (!device || device->Detached()) return nullptr;
    return device;
  }

  std::mutex mutex_;
  std::vector<std::weak_ptr<DeviceCore>> devices_;
  Listing inputs_{[this] { return List(); }};
  Listing outputs_{[this] { return List(); }};
};

}  // namespace

std::unique_ptr<LoopbackDriver> CreateLoopbackDriver() {
  return std::make_unique<LoopbackDriverImpl>();
}

}  // namespace vessa::midi::loopback
