#pragma once
// A private loopback driver with the devices a test puts on it: devices that
// never answer, and virtual units. Everything on it outlives what the test
// builds on top (declare the rig first).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/plan_placements.h"
#include "midi/loopback/driver.h"
#include "unit/loopback_unit.h"

namespace vessa::testing {

// Only bounds a wait for something that is bound to happen.
inline constexpr std::chrono::seconds kGenerousWait{10};

// A unit that knows where the plan puts each image: for --preload and for
// FirstImageNotInPlace.
inline unit::UnitOptions WithPlanImages(unit::UnitOptions options) {
  options.planImages = engine::PlannedImagePlacements();
  return options;
}

class LoopbackRig {
 public:
  midi::loopback::LoopbackDriver& Driver() { return *driver_; }

  // A device listed under `name` that takes every message and never answers.
  midi::loopback::LoopbackDevice& AddSilentDevice(const std::string& name) {
    silentDevices_.push_back(driver_->AddDevice(name));
    return *silentDevices_.back();
  }

  // A virtual unit listed under `name`, knowing where the plan puts each image.
  unit::VirtualUnit& AddUnit(const std::string& name, unit::UnitOptions options = {}) {
    units_.push_back(
        std::make_unique<unit::LoopbackUnit>(*driver_, name, WithPlanImages(std::move(options))));
    return units_.back()->Unit();
  }

 private:
  std::unique_ptr<midi::loopback::LoopbackDriver> driver_ = midi::loopback::CreateLoopbackDriver();
  std::vector<std::shared_ptr<midi::loopback::LoopbackDevice>> silentDevices_;
  std::vector<std::unique_ptr<unit::LoopbackUnit>> units_;
};

// Polls until `unit` has received `count` commands of `kind`; false when the
// wait ran out first.
inline bool AwaitCount(const unit::VirtualUnit& unit, unit::CommandKind kind, std::uint32_t count,
                       std::chrono::milliseconds limit = kGenerousWait) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (unit.Count(kind) < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace vessa::testing
