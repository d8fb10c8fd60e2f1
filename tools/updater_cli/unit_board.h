#pragma once
// Many units' progress on one terminal: a line per unit, each redrawn in
// place, showing its step, a bar, and its status, error or completion. Each
// row is one unit's user interface. Redrawing is paced, so twenty workers
// moving their bars cost a few screen updates a second, not thousands.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/user_interface.h"

namespace vessa::cli {

class UnitBoard {
 public:
  UnitBoard(std::FILE* out, const std::vector<std::string>& names);
  ~UnitBoard();
  UnitBoard(const UnitBoard&) = delete;
  UnitBoard& operator=(const UnitBoard&) = delete;

  // The user interface of row `index`, in the order of the names.
  engine::UserInterface& Row(std::size_t index);

  // Draws the rows a last time and leaves the cursor below them; nothing is
  // drawn afterwards.
  void Finish();

 private:
  struct RowState {
    std::string name;
    std::string step;
    std::string status;
    std::int32_t lower = 0;
    std::int32_t upper = 0;
    std::int32_t position = 0;
    std::optional<int> error;
    std::int32_t copy = 1;  // the copy of a command last sent; above 1 a re-send
  };
  class RowUi;

  // Under the lock.
  void Changed();
  std::string Render(const RowState& row) const;
  void Draw();

  void DrawLoop();

  std::FILE* const out_;
  std::size_t nameWidth_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<RowState> rows_;
  std::vector<std::unique_ptr<RowUi>> rowUis_;
  bool dirty_ = true;
  bool drawn_ = false;
  bool finished_ = false;
  std::thread drawer_;  // last: it starts once everything above exists
};

}  // namespace vessa::cli
