/*
 * Keeps one RowState per unit under one mutex and redraws all rows from one drawing thread. Each
 * RowUi turns the engine's calls into changes of its row and marks the board dirty; DrawLoop wakes
 * on that, draws every row, then pauses kDrawPace so changes made meanwhile are drawn together.
 * Finish draws a last time, stops the loop and joins the thread; the destructor calls it, and
 * later calls do nothing.
 */
#include "tools/updater_cli/unit_board.h"

#include <algorithm>

#include "resources/string_table.h"
#include "tools/updater_cli/terminal.h"

namespace vessa::cli {
namespace {

using namespace std::chrono_literals;

constexpr int kBarWidth = 20;
constexpr int kFullPercent = 100;
// At most this many redraws a second.
constexpr auto kDrawPace = 100ms;

bool IsCompletedText(const std::string& text) {
  return text == resources::LoadString(resources::kIdsUpdateCompleted);
}

}  // namespace

// One unit's row as the engine's user interface. The controls are a
// window's; a row has none to enable.
class UnitBoard::RowUi : public engine::UserInterface {
 public:
  RowUi(UnitBoard& board, std::size_t index) : board_(board), index_(index) {}

  std::int32_t MidiInSelection() override { return -1; }
  std::int32_t MidiOutSelection() override { return -1; }
  void EnableControl(engine::Control, bool) override {}
  void SetStatusText(const std::string& text) override {
    Update([&](RowState& row) { row.status = text; });
  }
  void SetStepText(const std::string& text) override {
    Update([&](RowState& row) { row.step = text; });
  }
  void ShowError(int stringId) override {
    Update([&](RowState& row) { row.error = stringId; });
  }
  void SetProgressRange(std::int32_t lower, std::int32_t upper) override {
    Update([&](RowState& row) {
      row.lower = lower;
      row.upper = upper;
      row.position = lower;
    });
  }
  void SetProgressPos(std::int32_t position) override {
    Update([&](RowState& row) { row.position = position; });
  }
  void RestoreControls() override {}
  void EnableExecute(bool) override {}
  void AwaitingAnswer(engine::Command, std::int32_t copy, std::chrono::milliseconds) override {
    // Only the copy number is kept; the command and its timeout are not shown.
    Update([&](RowState& row) { row.copy = copy; });
  }

 private:
  template <typename Change>
  void Update(Change change) {
    // The board's lock orders updates from different workers against the drawing thread; Changed
    // expects it held.
    std::lock_guard lock(board_.mutex_);
    change(board_.rows_[index_]);
    board_.Changed();
  }

  UnitBoard& board_;
  const std::size_t index_;
};

UnitBoard::UnitBoard(std::FILE* out, const std::vector<std::string>& names) : out_(out) {
  for (std::size_t index = 0; index < names.size(); ++index) {
    RowState row;
    row.name = names[index];
    rows_.push_back(std::move(row));
    rowUis_.push_back(std::make_unique<RowUi>(*this, index));
    // Widest name in display columns, wide characters counting two, so every row's text after its
    // name starts in the same column.
    nameWidth_ = std::max(nameWidth_, DisplayWidth(names[index]));
  }
  // Started once all rows exist, since DrawLoop reads them at once; dirty_ starts true, so the
  // first drawing comes right away.
  drawer_ = std::thread(&UnitBoard::DrawLoop, this);
}

UnitBoard::~UnitBoard() {
  Finish();
}

engine::UserInterface& UnitBoard::Row(std::size_t index) {
  return *rowUis_.at(index);
}

void UnitBoard::Finish() {
  {
    std::lock_guard lock(mutex_);
    if (finished_) return;
    // Draw comes before finished_ is set, because Draw writes nothing once finished_ is true.
    Draw();
    finished_ = true;
  }
  changed_.notify_all();
  // Joined outside the lock: the drawing thread needs the lock to see finished_ and leave.
  if (drawer_.joinable()) drawer_.join();
}

void UnitBoard::Changed() {
  dirty_ = true;
  changed_.notify_all();
}

void UnitBoard::DrawLoop() {
  std::unique_lock lock(mutex_);
  while (!finished_) {
    // A change made while the last drawing was paced is already in dirty_, so the predicate
    // returns at once and it is not missed.
    changed_.wait(lock, [this] { return finished_ || dirty_; });
    if (finished_) return;
    Draw();
    // Changes meanwhile are drawn together at the next turn.
    changed_.wait_for(lock, kDrawPace, [this] { return finished_; });
  }
}

std::string UnitBoard::Render(const RowState& row) const {
  std::string text = PadTo(row.name, nameWidth_);
  if (!row.step.empty()) text += "[" + row.step + "] ";
  if (row.error) {
    return text + std::string(resources::LoadString(resources::kIdsErrorCaption)) + ": " +
           std::string(resources::LoadString(*row.error));
  }
  // An error, checked above, replaces everything; a completed row shows its status with no bar.
  if (IsCompletedText(row.status)) return text + row.status;
  // 64-bit so upper minus lower cannot overflow. Example: range 0 to 200 at position 50 gives done
  // 50, 20 * 50 / 200 = 5 marks and 25%.
  const std::int64_t span = std::int64_t{row.upper} - row.lower;
  if (span > 0) {
    const std::int64_t done = std::int64_t{row.position} - row.lower;
    const auto filled =
        static_cast<std::size_t>(std::clamp<std::int64_t>(kBarWidth * done / span, 0, kBarWidth));
    std::string bar(filled, '#');
    bar.resize(kBarWidth, '.');
    text += "[" + bar + "] " + std::to_string(kFullPercent * done / span) + "%  ";
  }
  text += row.status;
  if (row.copy > 1) text += "  (copy " + std::to_string(row.copy) + ")";
  return text;
}

// The first drawing writes the rows; each later one goes back up over them
// and writes them again.
void UnitBoard::Draw() {
  if (finished_ || rows_.empty()) return;
  std::string screen;
  // Each row ends in a newline and FitToTerminal keeps it to one terminal line, so moving up
  // rows_.size() lines lands on the first row.
  if (drawn_) screen = "\x1b[" + std::to_string(rows_.size()) + "A";
  for (const RowState& row : rows_) {
    std::string line = Render(row);
    FitToTerminal(out_, line);
    // "\x1b[K" clears what a longer earlier line left.
    screen += "\r" + line + "\x1b[K\n";
  }
  std::fputs(screen.c_str(), out_);
  std::fflush(out_);
  drawn_ = true;
  dirty_ = false;
}

}  // namespace vessa::cli
