/*
 * Updates every unit found by its port names, side by side. UpdateAllUnits lists the driver's
 * ports, and FindUnits maps each instance number to the names its dialog would preselect.
 * SkipReason drops units missing a port or whose instance lock is held elsewhere, taking the lock
 * for the rest. Each remaining unit gets a UnitRun: a UnitUi that forwards to its board row or
 * console, and an UpdateSession that re-picks its ports from its own listing before starting.
 * After waiting for the end or a stop, every worker is joined. Each run's record, shown error or
 * start state becomes a UnitOutcome at its found index, and SummaryTable turns the outcomes into
 * text.
 */
#include "tools/updater_cli/all_units.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "engine/port_preselection.h"
#include "engine/run_log.h"
#include "engine/update_session.h"
#include "resources/string_table.h"
#include "tools/updater_cli/cli_options.h"
#include "tools/updater_cli/console_ui.h"
#include "tools/updater_cli/terminal.h"
#include "tools/updater_cli/unit_board.h"

namespace vessa::cli {
namespace {

// The value errorShown_ holds until ShowError first stores an id.
constexpr int kNoError = 0;

// Names are kept in listing order, so the indices PreselectPort returns in FindUnits point into
// these lists.
std::vector<std::string> Names(const std::vector<midi::PortEntry>& entries) {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const auto& entry : entries) names.push_back(entry.name);
  return names;
}

template <typename Port>
std::vector<std::string> ListedNames(const Port& port) {
  std::vector<std::string> names;
  const std::uint32_t count = port.GetDeviceCount();
  for (std::uint32_t index = 0; index < count; ++index) names.push_back(port.GetDeviceName(index));
  return names;
}

// A unit's user interface with its ports chosen: the selections are the
// unit's, everything else goes to the console or board row that shows it.
// It keeps the error shown, for a run that could not start.
class UnitUi : public engine::UserInterface {
 public:
  explicit UnitUi(engine::UserInterface& shown) : shown_(shown) {}

  // Called by ChooseOwnPorts before the update starts; until then both selections are -1.
  void SelectPorts(std::int32_t in, std::int32_t out) {
    in_ = in;
    out_ = out;
  }
  int ErrorShown() const { return errorShown_.load(); }

  std::int32_t MidiInSelection() override { return in_; }
  std::int32_t MidiOutSelection() override { return out_; }
  void EnableControl(engine::Control control, bool enable) override {
    shown_.EnableControl(control, enable);
  }
  void SetStatusText(const std::string& text) override { shown_.SetStatusText(text); }
  void SetStepText(const std::string& text) override { shown_.SetStepText(text); }
  void ShowError(int stringId) override {
    // The id is stored before forwarding; OutcomeOf uses it as the result of a run that left no
    // record.
    errorShown_.store(stringId);
    shown_.ShowError(stringId);
  }
  void SetProgressRange(std::int32_t lower, std::int32_t upper) override {
    shown_.SetProgressRange(lower, upper);
  }
  void SetProgressPos(std::int32_t position) override { shown_.SetProgressPos(position); }
  void RestoreControls() override { shown_.RestoreControls(); }
  void EnableExecute(bool enable) override { shown_.EnableExecute(enable); }
  void AwaitingAnswer(engine::Command command, std::int32_t copy,
                      std::chrono::milliseconds wait) override {
    shown_.AwaitingAnswer(command, copy, wait);
  }

 private:
  engine::UserInterface& shown_;
  std::int32_t in_ = -1;
  std::int32_t out_ = -1;
  std::atomic<int> errorShown_{kNoError};
};

// One unit being updated. The record and the log's failure are written by
// the worker and read once it has been joined.
struct UnitRun {
  // Skipped units get no UnitRun, so a run's index in runs can differ from its place in
  // result.units.
  std::size_t outcome = 0;  // its place among the outcomes
  FoundUnit unit;
  // The console is declared before the UI and the session, so it is destroyed after both. The
  // session, destroyed first, never outlives the UI it refers to.
  std::unique_ptr<ConsoleUi> console;  // plain lines; the board's row otherwise
  std::unique_ptr<UnitUi> ui;
  std::unique_ptr<engine::UpdateSession> session;
  std::optional<engine::RunRecord> record;
  std::string logFailure;
  // Stays false when ChooseOwnPorts fails; OutcomeOf then reports the unit as skipped.
  bool started = false;
};

std::string UnitName(const FoundUnit& unit) {
  return unit.outPort.empty() ? unit.inPort : unit.outPort;
}

// Why a found unit cannot be updated, or nothing when it can; a number held
// elsewhere is a dialog (or another --all) updating that unit already.
std::optional<std::string> SkipReason(const FoundUnit& unit, platform::InstanceLock& locks) {
  const std::string number = std::to_string(unit.instance);
  // Missing ports are checked before the lock, so a unit without both ports never takes its
  // instance lock.
  if (unit.inPort.empty()) return "skipped: no MIDI IN port is named for instance " + number;
  if (unit.outPort.empty()) return "skipped: no MIDI OUT port is named for instance " + number;
  if (!locks.TryAcquire(platform::InstanceName(unit.instance))) {
    return "skipped: instance " + number + " is held by another copy";
  }
  return std::nullopt;
}

// The session lists for itself, and the indices it opens mean its own
// listing's ports; a unit whose ports went since the first listing is left.
bool ChooseOwnPorts(UnitRun& run) {
  const std::int32_t in =
      engine::PreselectPort(ListedNames(run.session->InPort()), run.unit.instance);
  const std::int32_t out =
      engine::PreselectPort(ListedNames(run.session->OutPort()), run.unit.instance);
  run.ui->SelectPorts(in, out);
  // Either index negative means no listed port fits this instance any more. The caller then leaves
  // the run unstarted, with its session built but never started.
  return in >= 0 && out >= 0;
}

void KeepRecord(UnitRun& run, const std::filesystem::path& runLog) {
  // The callback captures the run by reference, which works because each run is held by a
  // unique_ptr, and captures the log path by copy. The found instance number is written into the
  // record before it is logged. A log failure is only stored here and reported after the join.
  run.session->SetRunRecorder([&run, runLog](const engine::RunRecord& ended) {
    run.record = ended;
    run.record->instanceNumber = run.unit.instance;
    std::string error;
    if (!runLog.empty() && !engine::AppendRunRecord(runLog, *run.record, error)) {
      run.logFailure = error;
    }
  });
}

UnitOutcome OutcomeOf(const UnitRun& run) {
  // Outcomes are chosen in order of precedence: a record, then a shown error, then never started,
  // otherwise stopped. Only a record supplies a duration, so an error shown without a record gets
  // no duration in the table.
  UnitOutcome outcome;
  outcome.unit = UnitName(run.unit);
  if (run.record) {
    outcome.result = run.record->result;
    outcome.duration = run.record->duration;
    outcome.completed = run.record->result == engine::kRunCompleted;
  } else if (const int error = run.ui->ErrorShown(); error != kNoError) {
    outcome.result = std::string(resources::LoadString(error));
  } else if (!run.started) {
    outcome.result = "skipped: its ports are no longer listed";
  } else {
    outcome.result = engine::kRunStopped;
  }
  return outcome;
}

std::string Seconds(std::chrono::milliseconds duration) {
  char text[32];
  // Example: 12340 ms is shown as "12.3 s".
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(duration.count()) / 1000.0);
  return text;
}

}  // namespace

std::vector<FoundUnit> FindUnits(const std::vector<std::string>& inputs,
                                 const std::vector<std::string>& outputs) {
  std::vector<FoundUnit> units;
  // An instance is kept if either of its ports is preselected. The side that is not found is left
  // empty, and SkipReason later skips that unit.
  for (int instance = 1; instance <= platform::kMaxInstances; ++instance) {
    const std::int32_t in = engine::PreselectPort(inputs, instance);
    const std::int32_t out = engine::PreselectPort(outputs, instance);
    if (in < 0 && out < 0) continue;
    units.push_back({instance, in >= 0 ? inputs[static_cast<std::size_t>(in)] : "",
                     out >= 0 ? outputs[static_cast<std::size_t>(out)] : ""});
  }
  return units;
}

AllUnitsResult UpdateAllUnits(const AllUnitsSetup& setup) {
  const std::vector<FoundUnit> found =
      FindUnits(Names(setup.driver->ListInputs()), Names(setup.driver->ListOutputs()));
  AllUnitsResult result;
  // One entry per found unit, skipped ones included, in instance order.
  result.units.resize(found.size());

  std::vector<std::unique_ptr<UnitRun>> runs;
  for (std::size_t index = 0; index < found.size(); ++index) {
    result.units[index].unit = UnitName(found[index]);
    if (const auto reason = SkipReason(found[index], *setup.locks)) {
      result.units[index].result = *reason;
      std::fprintf(setup.out, "%s: %s\n", result.units[index].unit.c_str(), reason->c_str());
      continue;
    }
    auto run = std::make_unique<UnitRun>();
    run->outcome = index;
    run->unit = found[index];
    runs.push_back(std::move(run));
  }
  // Flushed so the skip lines are out before the board starts drawing.
  std::fflush(setup.out);

  std::vector<std::string> names;
  names.reserve(runs.size());
  for (const auto& run : runs) names.push_back(UnitName(run->unit));
  std::unique_ptr<UnitBoard> board;
  // The board's rows follow runs' order, which is the order of names.
  if (setup.terminal) board = std::make_unique<UnitBoard>(setup.out, names);

  for (std::size_t index = 0; index < runs.size(); ++index) {
    UnitRun& run = *runs[index];
    engine::UserInterface* shown = nullptr;
    if (board) {
      shown = &board->Row(index);
    } else {
      run.console = std::make_unique<ConsoleUi>(setup.out, false, UnitName(run.unit) + ": ");
      shown = run.console.get();
    }
    run.ui = std::make_unique<UnitUi>(*shown);
    run.session = std::make_unique<engine::UpdateSession>(*run.ui, *setup.driver, setup.timings);
    // An unstarted run keeps its session, so the waiting, joining and destroying below treat every
    // run alike.
    if (!ChooseOwnPorts(run)) continue;
    KeepRecord(run, setup.runLog);
    run.session->StartReplyDispatcher();
    run.session->StartUpdate();
    run.started = true;
  }

  // True when no session's worker is running, and at once when no run started.
  const auto allEnded = [&runs] {
    return std::none_of(runs.begin(), runs.end(), [](const std::unique_ptr<UnitRun>& run) {
      return run->session->WorkerRunning();
    });
  };
  result.stopAsked = setup.waitForStopOrEnd(allEnded);
  // A stop ends every run as closing its dialog would: each slot and its
  // ports close first, so every worker ends at its next wait.
  if (result.stopAsked) {
    // Every session is ended before any is joined, so all workers wind down together rather than
    // one after another.
    for (auto& run : runs) run->session->OnDestroy();
  }
  for (auto& run : runs) {
    // Joined before any record or log failure is read, since the workers write both.
    run->session->JoinWorker();
    run->session->OnDestroy();
  }
  if (board) board->Finish();
  for (auto& run : runs) {
    if (run->console) run->console->Finish();
    // Replaces the name-only entry at the unit's found place.
    result.units[run->outcome] = OutcomeOf(*run);
    if (!run->logFailure.empty()) {
      std::fprintf(stderr, "%s: %s: cannot write the run log %s: %s\n", kProgramName,
                   UnitName(run->unit).c_str(), setup.runLog.string().c_str(),
                   run->logFailure.c_str());
    }
  }
  return result;
}

std::string SummaryTable(const std::vector<UnitOutcome>& units) {
  constexpr const char* kUnitHeading = "Unit";
  constexpr const char* kResultHeading = "Result";
  // Each width starts at its heading's display width and grows to the widest entry. The duration
  // column comes last and is left unpadded; a unit that did not run shows "-".
  std::size_t unitWidth = std::string_view(kUnitHeading).size();
  std::size_t resultWidth = std::string_view(kResultHeading).size();
  for (const UnitOutcome& unit : units) {
    unitWidth = std::max(unitWidth, DisplayWidth(unit.unit));
    resultWidth = std::max(resultWidth, DisplayWidth(unit.result));
  }
  const auto row = [&](const std::string& unit, const std::string& result,
                       const std::string& duration) {
    return PadTo(unit, unitWidth) + PadTo(result, resultWidth) + duration + '\n';
  };
  std::string table = row(kUnitHeading, kResultHeading, "Duration");
  for (const UnitOutcome& unit : units) {
    table += row(unit.unit, unit.result, unit.duration ? Seconds(*unit.duration) : "-");
  }
  return table;
}

}  // namespace vessa::cli
