#pragma once
// How a virtual unit behaves: its identity, its starting flash, how long it
// works on a command, and faults injected into its answers. Parsed from the
// same option strings by the library and by the vessa-unit-sim executable.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/flash_placement.h"
#include "protocol/messages.h"

namespace vessa::unit {

// The kinds of command a fault rule counts; each kind counts on its own, from
// 1, re-sends included.
enum class CommandKind { kIdentity, kEnter, kRead, kErase, kWrite, kFinish };

enum class FaultAction {
  kDrop,       // no answer at all
  kError,      // acknowledge with `code`
  kCorrupt,    // a read reply whose checksum is wrong
  kNoData,     // a read reply that carries no data
  kDuplicate,  // the usual answer, sent twice
  kDelay,      // the usual answer, `delayMs` late
};

struct FaultRule {
  CommandKind kind;
  std::uint32_t first;
  std::uint32_t last;
  FaultAction action;
  std::uint8_t code = 0;
  std::uint32_t delayMs = 0;  // any action's answer may also come late
};

inline constexpr protocol::Identity kDefaultUnitIdentity = {0x6E, 0x00, 0x02, 0x00};
// The maker's port name, which the dialog preselects for its first copy.
inline constexpr const char* kDefaultUnitName = "ORVANE Vessa Series";

struct UnitOptions {
  protocol::Identity identity = kDefaultUnitIdentity;
  // The images the host's plan puts in flash, each at its address. The unit
  // knows no plan of its own: the front end gives it these for --preload and
  // for FirstImageNotInPlace.
  std::vector<protocol::FlashPlacement> planImages;
  bool preload = false;  // flash starts holding planImages
  std::vector<FaultRule> faults;
  // What the unit spends on each command of a kind before it answers; a kind
  // not listed is answered at once.
  std::map<CommandKind, std::chrono::milliseconds> serviceTime;
  // Erases and writes that change the flash also take the time a NOR flash
  // typically needs for their region, on top of serviceTime.
  bool flashTimes = false;
  std::string traceFile;
  std::string dumpFlashFile;
};

// "KIND:N[-M]:ACTION"; nothing when the text is not a valid rule.
std::optional<FaultRule> ParseFaultRule(const std::string& text);

// A command-line word: "--name=value" is the option "--name" with its value
// attached; any other word is a name alone.
struct OptionWord {
  std::string name;
  std::optional<std::string> attachedValue;
};
OptionWord SplitOptionWord(const std::string& word);

// The value of the option at args[index], attached ("--name=value") or the
// next word ("--name value"), and advances index past both. Nothing, with
// `error` set, when there is none.
std::optional<std::string> TakeOptionValue(const std::vector<std::string>& args, std::size_t& index,
                                           std::string& error);

// Takes one unit option at args[index] (with its value, if it has one) and
// advances index past it. Returns false when args[index] is not a unit option
// (`error` left empty) or its value is bad (`error` set). Values may be
// attached: "--fault=write:1:drop".
bool ParseUnitOption(const std::vector<std::string>& args, std::size_t& index, UnitOptions& options,
                     std::string& error);

// The usage lines of the unit options, but for --trace, whose name the
// front ends may give to their own trace.
const char* UnitOptionsUsage();

}  // namespace vessa::unit
