// vessa-updater-cli: runs one update from the command line, against the
// unit's ports or against the built-in virtual unit.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/plan_placements.h"
#include "engine/port_preselection.h"
#include "engine/run_log.h"
#include "engine/update_session.h"
#include "midi/loopback/driver.h"
#include "midi/system_driver.h"
#include "platform/instance_lock.h"
#include "platform/run_log_path.h"
#include "protocol/trace_file.h"
#include "resources/firmware.h"
#include "tools/updater_cli/all_units.h"
#include "tools/updater_cli/cli_options.h"
#include "tools/updater_cli/console_ui.h"
#include "tools/updater_cli/exit_status.h"
#include "tools/updater_cli/port_choice.h"
#include "tools/updater_cli/stop_signals.h"
#include "tools/updater_cli/terminal.h"
#include "unit/loopback_unit.h"

namespace vessa::cli {
namespace {

using namespace std::chrono_literals;

// How often the main thread looks whether the worker has ended while it
// waits for a stop signal; a signal wakes it at once.
constexpr auto kWorkerEndPoll = 50ms;

struct PortLists {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
};

// Listed through the run's own ports: each keeps the listing its count took,
// so the index chosen from these names opens exactly the port named here, or
// nothing once that port has gone.
template <typename Port>
std::vector<std::string> ListedNames(const Port& port) {
  std::vector<std::string> names;
  const std::uint32_t count = port.GetDeviceCount();
  for (std::uint32_t index = 0; index < count; ++index) names.push_back(port.GetDeviceName(index));
  return names;
}

PortLists ListPorts(engine::UpdateSession& session) {
  return {ListedNames(session.InPort()), ListedNames(session.OutPort())};
}

// Why the system driver lists no port at all.
std::string NoPortsReason() {
  const std::string backends = midi::SystemBackendNames();
  return backends.empty() ? "this build has no MIDI backend" : "asked " + backends;
}

void PrintPorts(const PortLists& ports) {
  if (ports.inputs.empty() && ports.outputs.empty()) {
    std::printf("No MIDI ports found; %s.\n", NoPortsReason().c_str());
    return;
  }
  const auto print = [](const char* heading, const std::vector<std::string>& names) {
    std::printf("%s\n", heading);
    if (names.empty()) std::printf("  (none)\n");
    for (std::size_t i = 0; i < names.size(); ++i) std::printf("  %zu  %s\n", i, names[i].c_str());
  };
  print("MIDI IN", ports.inputs);
  print("MIDI OUT", ports.outputs);
}

void ReportError(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", kProgramName, text.c_str());
}

// "'a', 'b' or 'c'"
std::string QuotedList(
    const std::array<std::string, engine::kPreferredPortBaseNames.size()>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += "'" + names[i] + "'";
  }
  return text;
}

struct PortChoice {
  std::int32_t in = -1;
  std::int32_t out = -1;
  int instance = 0;              // 0: no instance number was taken
  int failure = kExitCompleted;  // the exit status when a port cannot be chosen
};

// The ports as given, or as the dialog would preselect them for this
// instance. The instance lock stays held while the program runs.
PortChoice ChoosePorts(const CliOptions& options, const PortLists& ports, bool simulated,
                       std::unique_ptr<platform::InstanceLock>& instanceLock) {
  int instance = 0;
  const bool preselecting = !simulated && (!options.inPort || !options.outPort);
  if (preselecting) {
    instanceLock = platform::CreateSystemInstanceLock();
    instance = platform::AcquireInstanceNumber(*instanceLock);
    if (instance == 0) {
      ReportError(platform::RefusalText());
      return {.failure = kExitNoInstanceNumber};
    }
  }
  bool found = true;
  const auto choose = [&](const std::optional<std::string>& wanted,
                          const std::vector<std::string>& names, const char* direction,
                          const char* option) -> std::int32_t {
    std::string error;
    std::int32_t index = -1;
    if (names.empty()) {
      error = "no ports found; " + NoPortsReason();
    } else if (wanted) {
      index = ChoosePort(names, *wanted, error).value_or(-1);
    } else if (simulated) {
      index = 0;  // the simulated unit's own device, whatever this instance's number
    } else {
      index = engine::PreselectPort(names, instance);
      if (index < 0) {
        error = "no port is named " + QuotedList(engine::PreferredPortNames(instance)) +
                ", the names instance " + std::to_string(instance) +
                " looks for; choose one with " + option;
      }
    }
    if (index < 0) {
      ReportError(std::string("MIDI ") + direction + ": " + error);
      found = false;
    }
    return index;
  };
  PortChoice choice;
  choice.instance = instance;
  choice.in = choose(options.inPort, ports.inputs, "IN", "--in");
  choice.out = choose(options.outPort, ports.outputs, "OUT", "--out");
  if (!found) choice.failure = kExitNoPort;
  return choice;
}

// The system's reason for the failed open that set `error`, if it left one.
void ReportUnwritable(const char* option, const std::string& path, int error) {
  std::string text = "cannot write " + path + " (" + option + ")";
  if (error != 0) text += std::string(": ") + std::strerror(error);
  ReportError(text);
}

// Opens `path` for writing the way the unit's trace will be, to learn
// whether it can be and why not; 0 when it can.
int WriteOpenError(const std::string& path) {
  errno = 0;
  std::ofstream probe(path, std::ios::binary | std::ios::trunc);
  return probe.is_open() ? 0 : errno;
}

// The built-in virtual unit on a loopback device of its own.
class SimulatedUnit {
 public:
  explicit SimulatedUnit(unit::UnitOptions options)
      : driver_(midi::loopback::CreateLoopbackDriver()),
        unit_(*driver_, unit::kDefaultUnitName, WithPlanImages(std::move(options))) {}

  midi::MidiDriver& Driver() { return *driver_; }
  unit::VirtualUnit& Unit() { return unit_.Unit(); }

 private:
  static unit::UnitOptions WithPlanImages(unit::UnitOptions options) {
    options.planImages = engine::PlannedImagePlacements();
    return options;
  }

  std::unique_ptr<midi::loopback::LoopbackDriver> driver_;
  unit::LoopbackUnit unit_;
};

int Verify(const unit::VirtualUnit& unit) {
  // The images are read in place; each piece compared may leave memory again.
  const auto misplaced = unit.FirstImageNotInPlace(resources::PageOut);
  if (misplaced) {
    std::printf("Simulated unit: image %d is not in place in its flash.\n", *misplaced);
    return kExitFlashDiffers;
  }
  std::printf("Simulated unit: flash verified, every image at its plan address.\n");
  return kExitCompleted;
}

// Where the run's record goes: --log's file, none with --no-log, else the
// user's data folder for a run on real ports and none for a simulated unit,
// which is no unit on record. Empty: no log.
std::filesystem::path RunLogFile(const CliOptions& options) {
  if (options.noLog) return {};
  if (options.logFile) return *options.logFile;
  if (options.simulate) return {};
  auto file = platform::DefaultRunLogPath();
  if (file.empty()) {
    ReportError(
        "no folder for the run log: neither XDG_DATA_HOME nor HOME names one; "
        "--log FILE chooses a file");
  }
  return file;
}

// A log that cannot be written is said, and changes nothing of the run's
// result or exit status.
void WriteRunLog(const std::filesystem::path& file,
                 const std::optional<engine::RunRecord>& record) {
  if (file.empty() || !record) return;
  std::string error;
  if (!engine::AppendRunRecord(file, *record, error)) {
    ReportError("cannot write the run log " + file.string() + ": " + error);
  }
}

// One update with the console as its window. Closing the window is what a
// stop signal does: the reply slot and ports close first, so the worker ends
// quietly at its next wait, and only then is it joined.
struct RunResult {
  bool completed = false;
  bool interrupted = false;
  std::optional<engine::RunRecord> record;  // none when the run never started
};

RunResult RunUpdate(ConsoleUi& ui, engine::UpdateSession& session, protocol::TraceFile* trace,
                    StopSignals& stopSignals, int instance) {
  // Written by the worker, read once it has been joined.
  std::optional<engine::RunRecord> record;
  session.SetRunRecorder([&record, instance](const engine::RunRecord& ended) {
    record = ended;
    record->instanceNumber = instance;
  });
  if (trace) {
    session.SetMessageTrace(
        [trace](engine::TraceDirection direction, std::span<const std::uint8_t> message) {
          trace->Write(engine::TraceMark(direction), message);
        });
  }
  session.StartReplyDispatcher();
  stopSignals.RunStarting();
  session.StartUpdate();
  const bool stopAsked =
      stopSignals.WaitForStopOrEnd([&session] { return !session.WorkerRunning(); }, kWorkerEndPoll);
  if (stopAsked) {
    session.OnDestroy();
    session.JoinWorker();
  } else {
    session.JoinWorker();
    session.OnDestroy();
  }
  // A signal just as the run ended still counts.
  const bool interrupted = stopSignals.RunOver() || stopAsked;
  return {ui.Completed(), interrupted, std::move(record)};
}

// Every unit found, side by side, then a table of how each went.
int RunAll(const CliOptions& options, StopSignals& stopSignals) {
  const auto locks = platform::CreateSystemInstanceLock();
  AllUnitsSetup setup;
  setup.driver = &midi::SystemMidiDriver();
  setup.locks = locks.get();
  setup.terminal = IsBarTerminal(stdout);
  setup.runLog = RunLogFile(options);
  setup.waitForStopOrEnd = [&stopSignals](const std::function<bool()>& allEnded) {
    return stopSignals.WaitForStopOrEnd(allEnded, kWorkerEndPoll);
  };
  stopSignals.RunStarting();
  const AllUnitsResult result = UpdateAllUnits(setup);
  const bool interrupted = stopSignals.RunOver() || result.stopAsked;
  if (result.units.empty()) {
    ReportError("no unit found: no ports are named " + QuotedList(engine::PreferredPortNames(1)) +
                ", with \" (n)\" added for instances 2 to 20; " + NoPortsReason());
    return kExitNoPort;
  }
  std::printf("\n%s", SummaryTable(result.units).c_str());
  if (interrupted) {
    ReportError(
        "interrupted; every unit not completed was left mid-update and must be updated "
        "again.");
    return kExitInterrupted;
  }
  const bool allCompleted = std::all_of(result.units.begin(), result.units.end(),
                                        [](const UnitOutcome& unit) { return unit.completed; });
  return allCompleted ? kExitCompleted : kExitNotAllCompleted;
}

int Run(const CliOptions& options, StopSignals& stopSignals) {
  if (options.all) return RunAll(options, stopSignals);
  // The unit opens its trace as it is built; its reason is learnt first.
  if (options.simulate && !options.unit.traceFile.empty()) {
    if (const int error = WriteOpenError(options.unit.traceFile); error != 0) {
      ReportUnwritable("--unit-trace", options.unit.traceFile, error);
      return kExitUnwritable;
    }
  }
  std::unique_ptr<SimulatedUnit> simulated;
  if (options.simulate) simulated = std::make_unique<SimulatedUnit>(options.unit);
  midi::MidiDriver& driver = simulated ? simulated->Driver() : midi::SystemMidiDriver();

  // The trace outlives the session, whose reply dispatcher may still write to it.
  std::unique_ptr<protocol::TraceFile> trace;
  ConsoleUi ui(stdout, IsBarTerminal(stdout));
  engine::UpdateSession session(ui, driver);
  const PortLists ports = ListPorts(session);
  if (options.list) {
    PrintPorts(ports);
    return kExitCompleted;
  }
  std::unique_ptr<platform::InstanceLock> instanceLock;
  const PortChoice choice = ChoosePorts(options, ports, simulated != nullptr, instanceLock);
  if (choice.failure != kExitCompleted) return choice.failure;
  std::printf("MIDI IN  %d  %s\nMIDI OUT %d  %s\n", choice.in, ports.inputs[choice.in].c_str(),
              choice.out, ports.outputs[choice.out].c_str());

  // Every file the run will write is opened now, so a bad path is refused
  // before the unit is touched.
  if (!options.traceFile.empty()) {
    errno = 0;
    trace = std::make_unique<protocol::TraceFile>(options.traceFile);
    if (!trace->IsOpen()) {
      ReportUnwritable("--trace", options.traceFile, errno);
      return kExitUnwritable;
    }
  }
  if (simulated && !simulated->Unit().TraceOpen()) {
    ReportUnwritable("--unit-trace", options.unit.traceFile, 0);
    return kExitUnwritable;
  }
  std::ofstream dump;
  if (simulated && !options.unit.dumpFlashFile.empty()) {
    errno = 0;
    dump.open(options.unit.dumpFlashFile, std::ios::binary | std::ios::trunc);
    if (!dump.is_open()) {
      ReportUnwritable("--dump-flash", options.unit.dumpFlashFile, errno);
      return kExitUnwritable;
    }
  }

  ui.SelectPorts(choice.in, choice.out);
  const std::filesystem::path logFile = RunLogFile(options);
  const RunResult run = RunUpdate(ui, session, trace.get(), stopSignals, choice.instance);
  ui.Finish();
  WriteRunLog(logFile, run.record);
  if (run.interrupted) {
    ReportError(run.completed ? "interrupted after the update completed."
                              : "interrupted; the unit was left mid-update and must be updated "
                                "again.");
    // Ends here: a simulated unit's teardown would sit out the rest of a
    // service time it is in, maybe many seconds, and nothing else is owed.
    std::fflush(nullptr);
    std::_Exit(kExitInterrupted);
  }
  int status = run.completed ? kExitCompleted : kExitFailed;
  if (simulated) {
    if (status == kExitCompleted) status = Verify(simulated->Unit());
    if (dump.is_open() && !simulated->Unit().DumpFlash(dump)) {
      ReportUnwritable("--dump-flash", options.unit.dumpFlashFile, 0);
      // The run's own failure is the bigger news.
      if (status == kExitCompleted) status = kExitDumpFailed;
    }
  }
  return status;
}

}  // namespace
}  // namespace vessa::cli

int main(int argc, char** argv) {
  using namespace vessa::cli;
  PrepareConsole();
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = ParseCliOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "%s: %s; --help lists the options\n", kProgramName, error.c_str());
    return kExitUsage;
  }
  if (options->help) {
    std::fputs(CliUsage().c_str(), stdout);
    return kExitCompleted;
  }
  if (options->version) {
    std::printf("%s %s\n", kProgramName, VESSA_VERSION);
    return kExitCompleted;
  }
  // Before any thread exists, so that every thread inherits the blocked signals.
  StopSignals stopSignals;
  return Run(*options, stopSignals);
}
