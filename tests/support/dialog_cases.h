#pragma once
// Cases that the Qt dialog's tests and its logic's tests both run: however
// the window is drawn, the operator must see the same.

#include <functional>
#include <ostream>

#include "protocol/messages.h"
#include "tests/support/device_bench.h"

namespace vessa::testing {

// The port the dialog's first copy preselects.
inline constexpr const char* kUnitPortName = "ORVANE Vessa Series";

// ---- A run that fails: one error box ------------------------------------

struct FailedRunCase {
  const char* name;
  bool unitAnswers;  // false: a device that never answers
  protocol::Identity identity;
  const char* text;
};

inline void PrintTo(const FailedRunCase& c, std::ostream* os) {
  *os << c.name;
}

inline const FailedRunCase kFailedRunCases[] = {
    {.name = "silent unit", .unitAnswers = false, .identity = {}, .text = "Time out error(1)"},
    {.name = "unknown model",
     .unitAnswers = true,
     .identity = {0x6E, 0x00, 0x03, 0x00},
     .text = "Illegal device connected."},
};

// ---- Ports that changed between listing and Execute ---------------------

inline constexpr const char* kSpareName = "USB Audio Device (2)";

// The unit at list place 0 and a spare at 1, labelled "unit" and "spare".
inline void PlugUnitAndSpare(DeviceBench& bench) {
  bench.Plug("unit", kUnitPortName);
  bench.Plug("spare", kSpareName);
}

struct PortsChangedCase {
  const char* name;
  int inSelection;  // list places; the unit is 0, the spare 1
  int outSelection;
  std::function<void(DeviceBench&)> change;
  const char* text;
};

inline void PrintTo(const PortsChangedCase& c, std::ostream* os) {
  *os << c.name;
}

inline const PortsChangedCase kPortsChangedCases[] = {
    {.name = "the unit replaced by another of its name",
     .inSelection = 0,
     .outSelection = 0,
     .change =
         [](DeviceBench& bench) {
           bench.Unplug("unit");
           bench.Plug("newcomer", kUnitPortName);
         },
     .text = "Can't open MIDI Out device."},
    {.name = "the unit unplugged, so another moves up to its place",
     .inSelection = 0,
     .outSelection = 0,
     .change =
         [](DeviceBench& bench) {
           bench.Unplug("unit");
           bench.Plug("newcomer", "Other");
         },
     .text = "Can't open MIDI Out device."},
    {.name = "the input's device unplugged, another plugged in",
     .inSelection = 1,
     .outSelection = 0,
     .change =
         [](DeviceBench& bench) {
           bench.Unplug("spare");
           bench.Plug("newcomer", kSpareName);
         },
     .text = "Can't open MIDI In device."},
};

}  // namespace vessa::testing
