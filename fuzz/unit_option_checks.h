#pragma once
// The ranges that parsed unit options must keep, shared by the targets of
// both parsers that produce them.

#include <algorithm>

#include "fuzz/fuzz_check.h"
#include "fuzz/sysex_shape.h"
#include "unit/unit_options.h"

namespace vessa::fuzz {

inline void CheckFaultRule(const unit::FaultRule& rule) {
  using unit::CommandKind;
  using unit::FaultAction;
  VESSA_FUZZ_REQUIRE(rule.first >= 1 && rule.first <= rule.last);
  VESSA_FUZZ_REQUIRE(rule.kind >= CommandKind::kIdentity && rule.kind <= CommandKind::kFinish);
  VESSA_FUZZ_REQUIRE(rule.action >= FaultAction::kDrop && rule.action <= FaultAction::kDelay);
  // A code (any byte: a garbled cable can deliver one no message carries)
  // comes only with an error; any answer but a dropped one may come late.
  VESSA_FUZZ_REQUIRE(rule.action == FaultAction::kError || rule.code == 0);
  VESSA_FUZZ_REQUIRE(rule.action != FaultAction::kDrop || rule.delayMs == 0);
  // Only a read reply carries a checksum to corrupt and data to leave out.
  VESSA_FUZZ_REQUIRE(rule.action != FaultAction::kCorrupt || rule.kind == CommandKind::kRead);
  VESSA_FUZZ_REQUIRE(rule.action != FaultAction::kNoData || rule.kind == CommandKind::kRead);
}

inline void CheckUnitOptions(const unit::UnitOptions& options) {
  // The unit sends its identity bytes as SysEx data bytes.
  VESSA_FUZZ_REQUIRE(std::all_of(options.identity.begin(), options.identity.end(), IsDataByte));
  for (const auto& rule : options.faults) CheckFaultRule(rule);
}

}  // namespace vessa::fuzz
