#pragma once
// How an update run, or one of its steps, went.

namespace vessa::engine {

struct RunOutcome {
  enum class Kind {
    kDone,     // the step succeeded; for a whole run, the update completed
    kFailed,   // the run ends with the error text `stringId`
    kClosing,  // the window is closing: the run ends without a word
  };

  Kind kind = Kind::kDone;
  int stringId = 0;

  static RunOutcome Done() { return {Kind::kDone, 0}; }
  static RunOutcome Failed(int stringId) { return {Kind::kFailed, stringId}; }
  static RunOutcome Closing() { return {Kind::kClosing, 0}; }

  bool IsDone() const { return kind == Kind::kDone; }
};

}  // namespace vessa::engine
