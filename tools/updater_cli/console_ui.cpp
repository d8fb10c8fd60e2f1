#include "tools/updater_cli/console_ui.h"

#include <algorithm>
#include <array>

#include "engine/retry_rules.h"
#include "resources/string_table.h"
#include "tools/updater_cli/cli_options.h"
#include "tools/updater_cli/terminal.h"

namespace vessa::cli {
namespace {

using namespace std::chrono_literals;

constexpr int kBarWidth = 20;
constexpr int kFullPercent = 100;
// A terminal shows a wait's seconds once it has lasted this long.
constexpr auto kCounterAfter = 1s;

// How the console names a command, and when a wait for it earns a line of
// its own in plain output.
struct CommandText {
  engine::Command command;
  const char* shortName;  // the terminal's, where the bar leaves little room
  const char* longName;   // the plain lines'; a write chunk adds its offset
  // Copies the engine sends at most before it gives up (the first included).
  std::int32_t copiesAllowed;
  // Longer than a healthy unit takes, so a healthy run prints no such line;
  // a write chunk's wait (1 s) never gets one: its re-sends are told instead.
  std::optional<std::chrono::seconds> tellAfter;
};

constexpr std::array<CommandText, 6> kCommandTexts = {{
    {engine::Command::kIdentityRequest, "identity", "the identity request", 1, 5s},
    {engine::Command::kEnterUpdate, "enter-update", "the enter-update command", 1, 5s},
    {engine::Command::kBootAreaRead, "boot-area read", "the boot-area read", 1, 5s},
    // The largest region takes a NOR flash about 16 s to erase.
    {engine::Command::kErase, "erase", "the erase command",
     engine::CopiesAllowed(engine::kEraseRetry), 20s},
    {engine::Command::kWriteChunk, "write chunk", "write chunk",
     engine::CopiesAllowed(engine::kChunkRetry), std::nullopt},
    {engine::Command::kFinish, "finish", "the finish command", 1, 5s},
}};

const CommandText& TextOf(engine::Command command) {
  return *std::find_if(kCommandTexts.begin(), kCommandTexts.end(),
                       [command](const CommandText& text) { return text.command == command; });
}

// The part of the transmit text before its numbers tells a write's status.
std::string_view TransmitPrefix() {
  const auto text = resources::LoadString(resources::kIdsDataTransmit);
  return text.substr(0, text.find('%'));
}

bool IsTransmitText(const std::string& text) {
  return text.starts_with(TransmitPrefix());
}

bool IsCompletedText(const std::string& text) {
  return text == resources::LoadString(resources::kIdsUpdateCompleted);
}

std::string TimeLeft(std::chrono::steady_clock::duration elapsed, std::int64_t done,
                     std::int64_t total) {
  if (done <= 0) return "--:--";
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  const std::int64_t left = seconds * (total - done) / done;
  char text[48];
  std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(left / 60),
                static_cast<long long>(left % 60));
  return text;
}

std::string Duration(std::chrono::milliseconds wait) {
  if (wait.count() % 1000 == 0) return std::to_string(wait.count() / 1000) + " s";
  return std::to_string(wait.count()) + " ms";
}

}  // namespace

ConsoleUi::ConsoleUi(std::FILE* out, bool terminal, std::string linePrefix)
    : out_(out),
      terminal_(terminal),
      linePrefix_(std::move(linePrefix)),
      watcher_(&ConsoleUi::WatchWaits, this) {}

ConsoleUi::~ConsoleUi() {
  Finish();
}

void ConsoleUi::Finish() {
  {
    std::lock_guard lock(mutex_);
    if (!finished_) EndBar();
    finished_ = true;
    wait_.reset();
  }
  waitChanged_.notify_all();
  // Only the thread that owns the console finishes it, so one join at most.
  if (watcher_.joinable()) watcher_.join();
}

bool ConsoleUi::Writing() const {
  return label_ == BarLabel::kBytes;
}

void ConsoleUi::SetStatusText(const std::string& text) {
  std::lock_guard lock(mutex_);
  EndWait();
  status_ = text;
  const bool transmit = IsTransmitText(text);
  if (terminal_) {
    if (IsCompletedText(text)) {
      EndBar();
      Line(text);
      return;
    }
    // Each chunk's text is followed by its acknowledged position, which
    // redraws the bar; drawing for the text as well would draw every chunk twice.
    if (transmit && label_ == BarLabel::kBytes) return;
    label_ = transmit ? BarLabel::kBytes : BarLabel::kStatus;
    DrawBar();
    return;
  }
  label_ = transmit ? BarLabel::kBytes : BarLabel::kStatus;
  // Plain output: one line when a step starts erasing or writing, not one per chunk.
  const std::string key = step_ + '|' + (transmit ? std::string(TransmitPrefix()) : text);
  if (text.empty() || key == lastLineKey_) return;
  lastLineKey_ = key;
  Line(StepPrefix() + text);
}

void ConsoleUi::SetStepText(const std::string& text) {
  std::lock_guard lock(mutex_);
  EndWait();
  step_ = text;
}

void ConsoleUi::ShowError(int stringId) {
  std::lock_guard lock(mutex_);
  EndWait();
  EndBar();
  error_ = stringId;
  if (finished_) return;
  std::fprintf(stderr, "%s: %s%s: %s\n", kProgramName, linePrefix_.c_str(),
               std::string(resources::LoadString(resources::kIdsErrorCaption)).c_str(),
               std::string(resources::LoadString(stringId)).c_str());
}

void ConsoleUi::SetProgressRange(std::int32_t lower, std::int32_t upper) {
  std::lock_guard lock(mutex_);
  EndWait();
  lower_ = lower;
  upper_ = upper;
  position_ = lower;
  rangeStart_ = Clock::now();
  // The status text that follows says what the new range counts.
  label_ = BarLabel::kNone;
}

void ConsoleUi::SetProgressPos(std::int32_t position) {
  std::lock_guard lock(mutex_);
  EndWait();
  position_ = position;
  if (terminal_ && label_ != BarLabel::kNone) DrawBar();
  if (!terminal_ && Writing() && position == upper_) {
    Line(StepPrefix() + std::to_string(upper_) + " bytes acknowledged");
  }
}

void ConsoleUi::RestoreControls() {
  std::lock_guard lock(mutex_);
  EndWait();
}

void ConsoleUi::EnableExecute(bool) {
  std::lock_guard lock(mutex_);
  EndWait();
}

void ConsoleUi::AwaitingAnswer(engine::Command command, std::int32_t copy,
                               std::chrono::milliseconds wait) {
  std::lock_guard lock(mutex_);
  // Within a write, the acknowledged position is where the next chunk starts.
  wait_ = AwaitedCopy{command, copy, wait, Clock::now(), position_ - lower_};
  ++waitChanges_;
  waitChanged_.notify_all();
  if (copy <= 1) return;
  if (terminal_) {
    DrawBar();
    return;
  }
  const CommandText& text = TextOf(command);
  std::string name = text.longName;
  if (command == engine::Command::kWriteChunk)
    name += " at offset " + std::to_string(wait_->offset);
  Line(StepPrefix() + "re-sending " + name + ", copy " + std::to_string(copy) + " of up to " +
       std::to_string(text.copiesAllowed));
}

bool ConsoleUi::Completed() const {
  std::lock_guard lock(mutex_);
  return error_ == std::nullopt && IsCompletedText(status_);
}

std::optional<int> ConsoleUi::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void ConsoleUi::EndWait() {
  if (!wait_) return;
  wait_.reset();
  ++waitChanges_;
  waitChanged_.notify_all();
}

// Sleeps until the wait in progress has something new to show, or it ends.
void ConsoleUi::WatchWaits() {
  std::unique_lock lock(mutex_);
  while (!finished_) {
    const std::uint64_t seen = waitChanges_;
    const auto changed = [&] { return finished_ || waitChanges_ != seen; };
    const auto next = NextWaitEvent();
    if (!next) {
      waitChanged_.wait(lock, changed);
    } else if (!waitChanged_.wait_until(lock, *next, changed)) {
      OnWaitEvent();
    }
  }
}

std::optional<ConsoleUi::Clock::time_point> ConsoleUi::NextWaitEvent() const {
  if (!wait_) return std::nullopt;
  if (terminal_) {
    // The next whole second of the counter, the first one after kCounterAfter.
    const auto shown = std::chrono::floor<std::chrono::seconds>(Clock::now() - wait_->since);
    return wait_->since + std::max<Clock::duration>(kCounterAfter, shown + 1s);
  }
  const auto& tellAfter = TextOf(wait_->command).tellAfter;
  if (wait_->told || !tellAfter) return std::nullopt;
  return wait_->since + *tellAfter;
}

void ConsoleUi::OnWaitEvent() {
  if (!wait_) return;
  if (terminal_) {
    DrawBar();
    return;
  }
  const CommandText& text = TextOf(wait_->command);
  Line(StepPrefix() + "waiting for the answer to " + text.longName + " (up to " +
       Duration(wait_->limit) + ")");
  wait_->told = true;
}

std::string ConsoleUi::WaitLabel() const {
  const auto waited = std::chrono::floor<std::chrono::seconds>(Clock::now() - wait_->since);
  const bool counting = waited >= kCounterAfter;
  const std::string seconds = std::to_string(waited.count()) + " s";
  const CommandText& text = TextOf(wait_->command);
  if (wait_->copy <= 1) {
    return counting ? std::string("waiting for the ") + text.shortName + " answer, " + seconds : "";
  }
  std::string label = std::string(text.shortName) + " copy " + std::to_string(wait_->copy) +
                      " of up to " + std::to_string(text.copiesAllowed);
  if (counting) label += ", waiting " + seconds;
  return label;
}

void ConsoleUi::DrawBar() {
  if (finished_) return;
  std::string text = "[" + step_ + "]";
  std::string gap = " ";
  const std::int64_t span = std::int64_t{upper_} - lower_;
  const std::int64_t done = std::int64_t{position_} - lower_;
  // Before the plan's first range (identity, enter-update) there is no bar.
  if (span > 0) {
    const int filled = static_cast<int>(kBarWidth * done / span);
    std::string bar(static_cast<std::size_t>(std::clamp(filled, 0, kBarWidth)), '#');
    bar.resize(kBarWidth, '.');
    text += " [" + bar + "] " + std::to_string(kFullPercent * done / span) + "%";
    gap = "  ";
  }
  std::string label = wait_ ? WaitLabel() : "";
  if (label.empty() && label_ == BarLabel::kBytes) {
    label = std::to_string(done) + "/" + std::to_string(span) + " bytes  " +
            TimeLeft(Clock::now() - rangeStart_, done, span) + " left";
  } else if (label.empty() && label_ == BarLabel::kStatus) {
    label = status_;
  }
  if (!label.empty()) text += gap + label;
  FitToTerminal(out_, text);
  // "\x1b[K" clears what a longer earlier line left.
  std::fputs(("\r" + text + "\x1b[K").c_str(), out_);
  std::fflush(out_);
  barShown_ = true;
}

void ConsoleUi::EndBar() {
  if (!barShown_) return;
  std::fputc('\n', out_);
  std::fflush(out_);
  barShown_ = false;
}

void ConsoleUi::Line(const std::string& text) {
  if (finished_) return;
  std::fprintf(out_, "%s%s\n", linePrefix_.c_str(), text.c_str());
  std::fflush(out_);
}

std::string ConsoleUi::StepPrefix() const {
  return step_.empty() ? "" : "[" + step_ + "] ";
}

}  // namespace vessa::cli
