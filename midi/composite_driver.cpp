/*
 * Merges several backends into one MidiDriver. Each listing joins every backend's listing in the
 * order of backends_, and each key is wrapped in a BackendPort that records the listing backend
 * and that backend's key. To open a port, the driver unwraps the key, checks that the recorded
 * backend is still one of its own, and passes the inner key to that backend alone.
 */
#include "midi/composite_driver.h"

#include <algorithm>

namespace vessa::midi {
namespace {

// A port listed by one of the backends, with that backend's own key.
struct BackendPort : PortKey::Identity {
  BackendPort(const MidiDriver* backend, PortKey key) : backend(backend), key(std::move(key)) {}
  const MidiDriver* const backend;
  const PortKey key;
};

class CompositeDriver : public MidiDriver {
 public:
  explicit CompositeDriver(std::vector<std::unique_ptr<MidiDriver>> backends)
      : backends_(std::move(backends)) {}

  std::vector<PortEntry> ListInputs() override { return List(&MidiDriver::ListInputs); }
  std::vector<PortEntry> ListOutputs() override { return List(&MidiDriver::ListOutputs); }

  std::unique_ptr<InputConnection> OpenInput(const PortKey& key, InputHandler handler) override {
    // As yields null for an empty key or another driver's key; Owner then returns null, so nothing
    // is opened.
    const BackendPort* port = key.As<BackendPort>();
    MidiDriver* backend = Owner(port);
    return backend ? backend->OpenInput(port->key, std::move(handler)) : nullptr;
  }
  std::unique_ptr<OutputConnection> OpenOutput(const PortKey& key) override {
    const BackendPort* port = key.As<BackendPort>();
    MidiDriver* backend = Owner(port);
    return backend ? backend->OpenOutput(port->key) : nullptr;
  }

 private:
  using Lister = std::vector<PortEntry> (MidiDriver::*)();

  std::vector<PortEntry> List(Lister list) {
    std::vector<PortEntry> entries;
    for (const auto& backend : backends_) {
      // Names pass through unchanged, so two backends may list the same name.
      for (PortEntry& entry : (backend.get()->*list)()) {
        auto port = std::make_shared<const BackendPort>(backend.get(), std::move(entry.key));
        entries.push_back({std::move(entry.name), PortKey(std::move(port))});
      }
    }
    return entries;
  }

  // The backend of ours that listed the port; null for another driver's key.
  MidiDriver* Owner(const BackendPort* port) const {
    if (port == nullptr) return nullptr;
    // Compares addresses only and never dereferences the recorded backend, so a pointer that is
    // not ours is simply not found.
    const auto found =
        std::find_if(backends_.begin(), backends_.end(),
                     [port](const auto& backend) { return backend.get() == port->backend; });
    return found == backends_.end() ? nullptr : found->get();
  }

  const std::vector<std::unique_ptr<MidiDriver>> backends_;
};

}  // namespace

std::unique_ptr<MidiDriver> CreateCompositeDriver(
    std::vector<std::unique_ptr<MidiDriver>> backends) {
  return std::make_unique<CompositeDriver>(std::move(backends));
}

}  // namespace vessa::midi
