#pragma once
// The user-interface operations the engine calls. The dialog's logic
// implements them for its window, the command-line updater on a terminal,
// tests with a fake.
// Operations marked "worker" are called from the update worker's thread and
// must take effect in call order; ShowError blocks until dismissed.

#include <chrono>
#include <cstdint>
#include <string>

namespace vessa::engine {

// The controls the engine enables and disables, by their dialog ids.
enum class Control : int {
  kExecute = 1,
  kMidiInList = 1000,
  kMidiOutList = 1001,
  kRescanDevice = 1004,
};

// The commands of a run, as a front end may name them.
enum class Command { kIdentityRequest, kEnterUpdate, kBootAreaRead, kErase, kWriteChunk, kFinish };

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // UI thread (StartUpdate): the list selections, -1 when nothing is selected.
  virtual std::int32_t MidiInSelection() = 0;
  virtual std::int32_t MidiOutSelection() = 0;
  virtual void EnableControl(Control control, bool enable) = 0;

  // Worker (and UI thread for ShowError from StartUpdate).
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetStepText(const std::string& text) = 0;
  virtual void ShowError(int stringId) = 0;
  virtual void SetProgressRange(std::int32_t lower, std::int32_t upper) = 0;
  virtual void SetProgressPos(std::int32_t position) = 0;
  // Enables the lists, Execute and Rescan Device, in this order. The engine
  // clears UpdateInProgress itself right after.
  virtual void RestoreControls() = 0;
  virtual void EnableExecute(bool enable) = 0;

  // Worker, optional: a copy of a command went out (copy 1, or a re-send
  // with a higher number) and the run now waits up to `wait` for its answer.
  // The dialog shows nothing of it; a console can say what it waits for.
  virtual void AwaitingAnswer(Command /*command*/, std::int32_t /*copy*/,
                              std::chrono::milliseconds /*wait*/) {}
};

}  // namespace vessa::engine
