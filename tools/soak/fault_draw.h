#pragma once
// One soak run's faults, drawn from a seed, and the end they must lead to.
//
// The prediction walks the plan command by command, as the unit counts them
// (re-sends included), and applies the rules the operator was promised: how
// many failures each command survives, which text each failure shows. Faults
// are drawn only where their effect is certain: a late answer either comes
// well inside its wait or well inside the wait of the copy sent after it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine_timings.h"
#include "unit/unit_options.h"

namespace vessa::soak {

// What a drawn fault does to one answer.
enum class Fault {
  kDrop,        // no answer
  kError,       // refused with an error code
  kGarbled,     // a result byte no well-formed message carries (0xFF)
  kNotInMode,   // enter-update refused: not in update mode
  kCorrupt,     // read reply with a bad checksum
  kNoData,      // read reply without data
  kLateWithin,  // answered late, but well inside its wait
  kLateBeyond,  // answered after its wait, inside the next copy's wait
  kDuplicate,   // answered twice; the second answer has nothing owed
};

struct DrawnFault {
  unit::CommandKind kind;
  std::uint32_t occurrence;  // from 1, as the unit counts this kind
  Fault fault;
};

inline constexpr int kCompletes = 0;

struct DrawnRun {
  std::uint64_t seed = 0;
  bool preload = false;  // the unit already holds the images: boot area skipped
  std::vector<DrawnFault> faults;
  unit::UnitOptions options;       // the unit that carries them out
  int expectedError = kCompletes;  // a string id, or kCompletes
  // Rules as the unit options spell them, to replay a run by hand.
  std::vector<std::string> rules;
};

// The waits of soak runs: short, so that hundreds of runs take minutes, but
// each long against what the machine needs to answer.
engine::EngineTimings ShortSoakTimings();

DrawnRun DrawRun(std::uint64_t seed, const engine::EngineTimings& timings);

// The end the faults lead to, by walking the plan.
int PredictEnd(const std::vector<DrawnFault>& faults, bool preload);

}  // namespace vessa::soak
