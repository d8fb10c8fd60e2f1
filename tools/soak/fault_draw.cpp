#include "tools/soak/fault_draw.h"

#include <algorithm>
#include <map>
#include <random>
#include <utility>

#include "engine/plan_placements.h"
#include "engine/retry_rules.h"
#include "engine/update_plan.h"
#include "resources/string_table.h"

namespace vessa::soak {

using unit::CommandKind;
using unit::FaultAction;
using unit::FaultRule;
using namespace std::chrono_literals;

namespace {

constexpr auto kEraseFailuresAllowed =
    static_cast<std::uint32_t>(engine::kEraseRetry.failuresAllowed);
constexpr auto kChunkFailuresAllowed =
    static_cast<std::uint32_t>(engine::kChunkRetry.failuresAllowed);
// Occurrences a draw aims at: the plan's erase and write commands without
// re-sends (a skipped boot area sends fewer, so some faults never fire).
constexpr std::uint32_t kPlanErases = 5;
constexpr std::uint32_t kPlanWrites = 1884;
constexpr int kMostFaultsPerRun = 4;

constexpr std::uint8_t kRefusalCode = 3;
constexpr std::uint8_t kGarbledCode = 0xFF;

const char* KindName(CommandKind kind) {
  switch (kind) {
    case CommandKind::kIdentity:
      return "identity";
    case CommandKind::kEnter:
      return "enter";
    case CommandKind::kRead:
      return "read";
    case CommandKind::kErase:
      return "erase";
    case CommandKind::kWrite:
      return "write";
    case CommandKind::kFinish:
      return "finish";
  }
  return "?";
}

std::chrono::milliseconds WaitFor(CommandKind kind, const engine::EngineTimings& t) {
  switch (kind) {
    case CommandKind::kIdentity:
      return t.identityWait;
    case CommandKind::kEnter:
      return t.enterUpdateWait;
    case CommandKind::kRead:
      return t.bootReadWait;
    case CommandKind::kErase:
      return t.eraseWait;
    case CommandKind::kWrite:
      return t.writeChunkWait;
    case CommandKind::kFinish:
      return t.finishWait;
  }
  return t.writeChunkWait;
}

// How late a late answer comes. Beyond its wait, a chunk's answer lands in
// the middle of the re-sent copy's wait; other commands are not re-sent on
// a missing answer, so theirs simply comes after the run has given up.
std::uint32_t DelayMs(const DrawnFault& f, const engine::EngineTimings& t) {
  const auto wait = WaitFor(f.kind, t);
  if (f.fault == Fault::kLateWithin) return static_cast<std::uint32_t>((wait / 4).count());
  if (f.kind == CommandKind::kWrite) {
    return static_cast<std::uint32_t>((wait + t.retryPause + wait / 2).count());
  }
  return static_cast<std::uint32_t>((wait + wait / 2).count());
}

FaultRule RuleFor(const DrawnFault& f, const engine::EngineTimings& t) {
  FaultRule rule{f.kind, f.occurrence, f.occurrence, FaultAction::kDrop};
  switch (f.fault) {
    case Fault::kDrop:
      break;
    case Fault::kError:
      rule.action = FaultAction::kError;
      rule.code = kRefusalCode;
      break;
    case Fault::kGarbled:
      rule.action = FaultAction::kError;
      rule.code = kGarbledCode;
      break;
    case Fault::kNotInMode:
      rule.action = FaultAction::kError;
      rule.code = protocol::kResultNotInUpdateMode;
      break;
    case Fault::kCorrupt:
      rule.action = FaultAction::kCorrupt;
      break;
    case Fault::kNoData:
      rule.action = FaultAction::kNoData;
      break;
    case Fault::kLateWithin:
    case Fault::kLateBeyond:
      rule.action = FaultAction::kDelay;
      rule.delayMs = DelayMs(f, t);
      break;
    case Fault::kDuplicate:
      rule.action = FaultAction::kDuplicate;
      break;
  }
  return rule;
}

std::string RuleText(const FaultRule& r) {
  std::string action;
  switch (r.action) {
    case FaultAction::kDrop:
      action = "drop";
      break;
    case FaultAction::kError:
      action = "error=" + std::to_string(r.code);
      break;
    case FaultAction::kCorrupt:
      action = "corrupt";
      break;
    case FaultAction::kNoData:
      action = "nodata";
      break;
    case FaultAction::kDuplicate:
      action = "duplicate";
      break;
    case FaultAction::kDelay:
      action = "delay=" + std::to_string(r.delayMs);
      break;
  }
  return std::string(KindName(r.kind)) + ":" + std::to_string(r.first) + ":" + action;
}

// The faults each kind of command can meet where their effect is certain.
// A duplicate only where nothing is sent for a while after the answer (the
// pause after enter-update, the end of the run): elsewhere a second answer
// to one command is a unit breaking the protocol, which nobody can untangle.
const std::map<CommandKind, std::vector<Fault>>& FaultsByKind() {
  static const std::map<CommandKind, std::vector<Fault>> table = {
      {CommandKind::kIdentity,
       {Fault::kDrop, Fault::kError, Fault::kGarbled, Fault::kLateWithin, Fault::kLateBeyond}},
      {CommandKind::kEnter,
       {Fault::kDrop, Fault::kError, Fault::kNotInMode, Fault::kGarbled, Fault::kLateWithin,
        Fault::kDuplicate}},
      {CommandKind::kRead,
       {Fault::kDrop, Fault::kError, Fault::kCorrupt, Fault::kNoData, Fault::kLateWithin,
        Fault::kLateBeyond}},
      {CommandKind::kErase,
       {Fault::kDrop, Fault::kError, Fault::kGarbled, Fault::kLateWithin, Fault::kLateBeyond}},
      {CommandKind::kWrite,
       {Fault::kDrop, Fault::kError, Fault::kGarbled, Fault::kLateWithin, Fault::kLateBeyond}},
      {CommandKind::kFinish,
       {Fault::kDrop, Fault::kError, Fault::kGarbled, Fault::kLateWithin, Fault::kDuplicate}},
  };
  return table;
}

class Drawer {
 public:
  explicit Drawer(std::uint64_t seed) : rng_(seed) {}

  std::uint32_t Between(std::uint32_t low, std::uint32_t high) {
    return std::uniform_int_distribution<std::uint32_t>(low, high)(rng_);
  }
  bool Coin() { return Between(0, 1) == 1; }

  template <typename T>
  const T& Pick(const std::vector<T>& from) {
    return from[Between(0, static_cast<std::uint32_t>(from.size() - 1))];
  }

  // Single faults, and now and then a burst of failures in a row on one
  // erase or chunk, long enough at times to end the run.
  void DrawOne(std::vector<DrawnFault>& faults) {
    static const std::vector<CommandKind> kinds = {
        CommandKind::kIdentity, CommandKind::kEnter, CommandKind::kRead,
        CommandKind::kErase,    CommandKind::kErase, CommandKind::kWrite,
        CommandKind::kWrite,    CommandKind::kWrite, CommandKind::kFinish};
    const CommandKind kind = Pick(kinds);
    const bool burst = (kind == CommandKind::kErase || kind == CommandKind::kWrite) && Coin();
    if (burst) {
      DrawBurst(kind, faults);
      return;
    }
    std::uint32_t occurrence = 1;
    if (kind == CommandKind::kErase) occurrence = Between(1, kPlanErases);
    if (kind == CommandKind::kWrite) occurrence = Between(1, kPlanWrites);
    faults.push_back({kind, occurrence, Pick(FaultsByKind().at(kind))});
  }

 private:
  void DrawBurst(CommandKind kind, std::vector<DrawnFault>& faults) {
    const bool erase = kind == CommandKind::kErase;
    const std::uint32_t length =
        erase ? Between(1, kEraseFailuresAllowed + 1) : Between(1, kChunkFailuresAllowed + 1);
    const std::uint32_t first = erase ? Between(1, kPlanErases) : Between(1, kPlanWrites);
    // A missing erase answer ends the run at once, so erase bursts are errors.
    const std::vector<Fault> failures = erase ? std::vector<Fault>{Fault::kError, Fault::kGarbled}
                                              : std::vector<Fault>{Fault::kDrop, Fault::kError};
    for (std::uint32_t i = 0; i < length; ++i) faults.push_back({kind, first + i, Pick(failures)});
  }

  std::mt19937_64 rng_;
};

// One fault per command occurrence (the first drawn wins), and never a late
// answer beyond its wait right next to another: the re-sent copy's answer
// must come soon after the late one, or it could not be collected in time.
std::vector<DrawnFault> Settle(const std::vector<DrawnFault>& drawn) {
  std::map<std::pair<CommandKind, std::uint32_t>, Fault> byOccurrence;
  for (const DrawnFault& f : drawn) byOccurrence.emplace(std::pair{f.kind, f.occurrence}, f.fault);
  std::vector<DrawnFault> settled;
  for (const auto& [key, fault] : byOccurrence) {
    const auto neighbourIsLate = [&, key = key](std::uint32_t occurrence) {
      const auto it = byOccurrence.find({key.first, occurrence});
      return it != byOccurrence.end() && it->second == Fault::kLateBeyond;
    };
    if (fault == Fault::kLateBeyond &&
        (neighbourIsLate(key.second - 1) || neighbourIsLate(key.second + 1))) {
      continue;
    }
    settled.push_back({key.first, key.second, fault});
  }
  return settled;
}

class Walk {
 public:
  Walk(const std::vector<DrawnFault>& faults) {
    for (const DrawnFault& f : faults) faults_[{f.kind, f.occurrence}] = f.fault;
  }

  // The fault the next command of this kind meets, if any.
  std::optional<Fault> Next(CommandKind kind) {
    const auto it = faults_.find({kind, ++counts_[kind]});
    if (it == faults_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::pair<CommandKind, std::uint32_t>, Fault> faults_;
  std::map<CommandKind, std::uint32_t> counts_;
};

bool Unanswered(std::optional<Fault> f) {
  return f == Fault::kDrop || f == Fault::kLateBeyond;
}
bool Refused(std::optional<Fault> f) {
  return f == Fault::kError || f == Fault::kGarbled || f == Fault::kNotInMode;
}

int PredictErase(Walk& walk) {
  for (std::uint32_t failures = 0;; ++failures) {
    const auto f = walk.Next(CommandKind::kErase);
    if (Unanswered(f)) return resources::kIdsTimeOut3;
    if (!Refused(f)) return kCompletes;
    if (failures >= kEraseFailuresAllowed) return resources::kIdsTransferError;
  }
}

int PredictChunk(Walk& walk) {
  for (std::uint32_t failures = 0;; ++failures) {
    const auto f = walk.Next(CommandKind::kWrite);
    if (!Unanswered(f) && !Refused(f)) return kCompletes;
    if (failures >= kChunkFailuresAllowed) {
      return Unanswered(f) ? resources::kIdsTimeOut2 : resources::kIdsTransferError;
    }
    if (f == Fault::kLateBeyond) {
      // The late success lands in the re-sent copy's wait and acknowledges
      // the chunk; the copy's own answer is collected and set aside.
      walk.Next(CommandKind::kWrite);
      return kCompletes;
    }
  }
}

int PredictWrite(Walk& walk, const engine::PlanStep& step) {
  const auto bytes = engine::PlannedImageBytes(step.imageId, step.length);
  const std::size_t chunks =
      (bytes->size() + engine::kWriteChunkSize - 1) / engine::kWriteChunkSize;
  for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
    if (const int end = PredictChunk(walk); end != kCompletes) return end;
  }
  return kCompletes;
}

}  // namespace

engine::EngineTimings ShortSoakTimings() {
  engine::EngineTimings t;
  t.identityWait = t.enterUpdateWait = t.finishWait = 400ms;
  t.bootReadWait = t.eraseWait = 400ms;
  t.writeChunkWait = 200ms;
  t.retryPause = 20ms;
  // The real pause: an answer with nothing owed lands in it.
  t.enterUpdatePause = 500ms;
  return t;
}

int PredictEnd(const std::vector<DrawnFault>& faults, bool preload) {
  Walk walk(faults);
  const auto identity = walk.Next(CommandKind::kIdentity);
  if (Unanswered(identity)) return resources::kIdsTimeOut1;
  if (Refused(identity)) return resources::kIdsIllegalDevice;

  const auto enter = walk.Next(CommandKind::kEnter);
  if (Unanswered(enter)) return resources::kIdsTimeOut1;
  if (enter == Fault::kNotInMode) return resources::kIdsUseUpdateMode;
  if (Refused(enter)) return resources::kIdsTransferError;

  const auto read = walk.Next(CommandKind::kRead);
  if (read && read != Fault::kLateWithin) return resources::kIdsTransferError;

  for (const engine::PlanStep& step : engine::UpdatePlan) {
    if (step.flashAddress == engine::kBootAreaAddress && preload) continue;
    const int end = step.kind == engine::kPlanErase ? PredictErase(walk) : PredictWrite(walk, step);
    if (end != kCompletes) return end;
  }

  // Any answer to the finish command completes the run.
  if (Unanswered(walk.Next(CommandKind::kFinish))) return resources::kIdsTransferError;
  return kCompletes;
}

DrawnRun DrawRun(std::uint64_t seed, const engine::EngineTimings& timings) {
  Drawer drawer(seed);
  DrawnRun run;
  run.seed = seed;
  run.preload = drawer.Coin();
  std::vector<DrawnFault> drawn;
  const std::uint32_t count = drawer.Between(0, kMostFaultsPerRun);
  for (std::uint32_t i = 0; i < count; ++i) drawer.DrawOne(drawn);
  run.faults = Settle(drawn);

  run.options.planImages = engine::PlannedImagePlacements();
  run.options.preload = run.preload;
  // A unit that takes its time, as a real one does, well inside every wait.
  for (const auto kind : {CommandKind::kIdentity, CommandKind::kEnter, CommandKind::kRead,
                          CommandKind::kFinish, CommandKind::kWrite}) {
    run.options.serviceTime[kind] = std::chrono::milliseconds(drawer.Between(0, 2));
  }
  run.options.serviceTime[CommandKind::kErase] = std::chrono::milliseconds(drawer.Between(0, 40));
  for (const DrawnFault& f : run.faults) {
    run.options.faults.push_back(RuleFor(f, timings));
    run.rules.push_back(RuleText(run.options.faults.back()));
  }
  run.expectedError = PredictEnd(run.faults, run.preload);
  return run;
}

}  // namespace vessa::soak
