#pragma once
// How the commands that must be acknowledged are retried: the counts
// and texts, in one place for the run and for the front ends that show them.

#include <cstdint>

#include "resources/string_table.h"

namespace vessa::engine {

struct RetryRule {
  std::int32_t failuresAllowed;  // failures in a row it survives; one more ends the run
  bool resendWhenUnanswered;     // else a missing answer ends the run at once
  int unansweredText;            // shown when the last failure was a missing answer
  int refusedText;               // shown when the last failure was an error answer
};

// An erase survives six error answers; a missing answer is never followed
// by a re-send.
inline constexpr RetryRule kEraseRetry{6, false, resources::kIdsTimeOut3,
                                       resources::kIdsTransferError};
// A chunk survives 31 failures of either kind; the last one's kind picks the text.
inline constexpr RetryRule kChunkRetry{31, true, resources::kIdsTimeOut2,
                                       resources::kIdsTransferError};

// Copies of one command sent at most, the first included.
constexpr std::int32_t CopiesAllowed(const RetryRule& rule) {
  return rule.failuresAllowed + 1;
}

}  // namespace vessa::engine
