#include "midi/composite_driver.h"

#include <string>

#include "midi/common/port_cache.h"

namespace vessa::midi {
namespace {

// Where one listed port lives: its backend, and its index in that backend's
// own list, taken by the same count.
struct Place {
  MidiDriver* backend = nullptr;
  std::uint32_t index = 0;
};

class CompositeDriver : public MidiDriver {
 public:
  explicit CompositeDriver(std::vector<std::unique_ptr<MidiDriver>> backends)
      : backends_(std::move(backends)) {}

  std::uint32_t InputCount() override { return inputs_.Refresh(); }
  std::uint32_t OutputCount() override { return outputs_.Refresh(); }

  std::string InputName(std::uint32_t index) override {
    const auto place = inputs_.At(index);
    return place ? place->backend->InputName(place->index) : std::string();
  }
  std::string OutputName(std::uint32_t index) override {
    const auto place = outputs_.At(index);
    return place ? place->backend->OutputName(place->index) : std::string();
  }

  std::unique_ptr<InputConnection> OpenInput(std::uint32_t index, InputCallback callback,
                                             void* instance) override {
    const auto place = inputs_.At(index);
    return place ? place->backend->OpenInput(place->index, callback, instance) : nullptr;
  }
  std::unique_ptr<OutputConnection> OpenOutput(std::uint32_t index) override {
    const auto place = outputs_.At(index);
    return place ? place->backend->OpenOutput(place->index) : nullptr;
  }

 private:
  using Count = std::uint32_t (MidiDriver::*)();

  // Counting a backend takes its own list afresh, so every place recorded
  // here refers to the backend's list of this very count.
  std::vector<Place> List(Count count) {
    std::vector<Place> places;
    for (const auto& backend : backends_) {
      const std::uint32_t listed = (backend.get()->*count)();
      for (std::uint32_t index = 0; index < listed; ++index)
        places.push_back({backend.get(), index});
    }
    return places;
  }

  const std::vector<std::unique_ptr<MidiDriver>> backends_;
  PortCache<Place> inputs_{[this] { return List(&MidiDriver::InputCount); }};
  PortCache<Place> outputs_{[this] { return List(&MidiDriver::OutputCount); }};
};

}  // namespace

std::unique_ptr<MidiDriver> CreateCompositeDriver(
    std::vector<std::unique_ptr<MidiDriver>> backends) {
  return std::make_unique<CompositeDriver>(std::move(backends));
}

}  // namespace vessa::midi
