#pragma once
// vessa-updater-cli --all: every unit whose ports carry the names a dialog
// preselects for instances 1 to 20, updated side by side, each in an update
// session of its own, holding the same instance lock as that dialog would,
// so a dialog and --all never update one unit twice.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_timings.h"
#include "midi/driver.h"
#include "platform/instance_lock.h"

namespace vessa::cli {

// The ports instance `instance`'s dialog would preselect. A number with only
// one of its two ports listed has the other empty.
struct FoundUnit {
  int instance = 0;
  std::string inPort;
  std::string outPort;
};

// The numbers 1 to 20 whose dialog would preselect a port in either list,
// in number order.
std::vector<FoundUnit> FindUnits(const std::vector<std::string>& inputs,
                                 const std::vector<std::string>& outputs);

struct AllUnitsSetup {
  midi::MidiDriver* driver = nullptr;
  platform::InstanceLock* locks = nullptr;
  std::FILE* out = stdout;
  // One line per unit redrawn in place; else plain lines, each starting
  // with the unit's port name.
  bool terminal = false;
  std::filesystem::path runLog;  // empty: no log
  engine::EngineTimings timings;
  // Waits until a stop is asked (true) or `allEnded` holds (false).
  std::function<bool(const std::function<bool()>& allEnded)> waitForStopOrEnd;
};

// How one unit's update went, for the summary.
struct UnitOutcome {
  std::string unit;    // its MIDI OUT port's name (else its MIDI IN port's)
  std::string result;  // "completed", the error text, "stopped" or why it was skipped
  std::optional<std::chrono::milliseconds> duration;  // none when it did not run
  bool completed = false;
};

struct AllUnitsResult {
  std::vector<UnitOutcome> units;
  bool stopAsked = false;
};

// Finds the units, takes their instance numbers, runs every update and waits
// for all of them (or a stop: then every run is ended as closing the dialog
// ends it). The locks stay held by `setup.locks`.
AllUnitsResult UpdateAllUnits(const AllUnitsSetup& setup);

// A table of unit, result and duration, one line each under a heading.
std::string SummaryTable(const std::vector<UnitOutcome>& units);

}  // namespace vessa::cli
