#pragma once
// The engine's user interface on a console: the string table's texts, with a
// progress bar on a terminal and plain lines otherwise (a pipe or a file).
// Waits for the unit are shown too: on a terminal a seconds counter once a
// wait has lasted a second, in plain lines one line for a long wait and one
// per re-sent copy, never one per chunk of a healthy run.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/user_interface.h"

namespace vessa::cli {

class ConsoleUi : public engine::UserInterface {
 public:
  // `linePrefix` starts every plain line and error line: the unit's port
  // name when many units report to one stream.
  ConsoleUi(std::FILE* out, bool terminal, std::string linePrefix = "");
  ~ConsoleUi() override;
  ConsoleUi(const ConsoleUi&) = delete;
  ConsoleUi& operator=(const ConsoleUi&) = delete;

  void SelectPorts(std::int32_t in, std::int32_t out) {
    inSelection_ = in;
    outSelection_ = out;
  }

  std::int32_t MidiInSelection() override { return inSelection_; }
  std::int32_t MidiOutSelection() override { return outSelection_; }
  void EnableControl(engine::Control, bool) override {}
  void SetStatusText(const std::string& text) override;
  void SetStepText(const std::string& text) override;
  void ShowError(int stringId) override;
  void SetProgressRange(std::int32_t lower, std::int32_t upper) override;
  void SetProgressPos(std::int32_t position) override;
  void RestoreControls() override;
  void EnableExecute(bool) override;
  void AwaitingAnswer(engine::Command command, std::int32_t copy,
                      std::chrono::milliseconds wait) override;

  // Ends the output: an unfinished bar line is ended and nothing more is
  // written, so the caller's own last words stand on a line of their own.
  void Finish();

  bool Completed() const;
  std::optional<int> Error() const;

 private:
  using Clock = std::chrono::steady_clock;

  // What the bar shows beside its percentage, decided by the status text
  // that follows each new range: an erase's range is not counted in bytes.
  enum class BarLabel { kNone, kBytes, kStatus };

  struct AwaitedCopy {
    engine::Command command;
    std::int32_t copy;
    std::chrono::milliseconds limit;
    Clock::time_point since;
    std::int32_t offset;  // a write chunk's offset in its image
    bool told = false;    // plain lines: the long wait has had its line
  };

  // Every call from the worker but AwaitingAnswer means the wait has ended.
  void EndWait();
  void WatchWaits();
  std::optional<Clock::time_point> NextWaitEvent() const;
  void OnWaitEvent();

  bool Writing() const;
  void DrawBar();
  std::string WaitLabel() const;
  void EndBar();
  void Line(const std::string& text);
  std::string StepPrefix() const;

  std::FILE* const out_;
  const bool terminal_;
  const std::string linePrefix_;
  std::int32_t inSelection_ = -1;
  std::int32_t outSelection_ = -1;

  mutable std::mutex mutex_;  // the worker, the watcher and the main thread all report
  std::condition_variable waitChanged_;
  std::string status_;
  std::string step_;
  std::int32_t lower_ = 0;
  std::int32_t upper_ = 0;
  std::int32_t position_ = 0;
  Clock::time_point rangeStart_{};
  BarLabel label_ = BarLabel::kNone;
  std::string lastLineKey_;
  bool barShown_ = false;
  std::optional<int> error_;
  std::optional<AwaitedCopy> wait_;
  std::uint64_t waitChanges_ = 0;
  bool finished_ = false;

  std::thread watcher_;  // last: it starts once everything above exists
};

}  // namespace vessa::cli
