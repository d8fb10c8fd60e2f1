// vessa-unit-sim: a virtual unit on a pair of JACK MIDI ports of its own, for
// updating from another process. Serves until SIGINT or SIGTERM.
#include <signal.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/plan_placements.h"
#include "midi/jack/virtual_ports.h"
#include "unit/virtual_unit.h"

namespace {

using namespace vessa;

constexpr const char* kProgramName = "vessa-unit-sim";
constexpr std::chrono::milliseconds kSendLimit{1000};

enum ExitStatus : int {
  kExitServed = 0,
  kExitUsage = 2,
  kExitFlashDiffers = 3,
  kExitNoServer = 4,
  kExitDumpFailed = 5,
  kExitUnwritable = 6,
};

struct ExitStatusMeaning {
  ExitStatus status;
  const char* meaning;
};

constexpr std::array<ExitStatusMeaning, 6> kExitStatusTable = {{
    {kExitServed, "served until SIGINT or SIGTERM (with --verify: and the flash was verified)"},
    {kExitUsage, "the command line is not valid"},
    {kExitFlashDiffers, "--verify found an image not in place in the flash"},
    {kExitNoServer, "no JACK server answered, or the client name is taken"},
    {kExitDumpFailed, "served, but the --dump-flash file could not be written"},
    {kExitUnwritable, "an output file (--trace, --dump-flash) cannot be opened"},
}};

struct SimOptions {
  bool help = false;
  bool version = false;
  std::string name = unit::kDefaultUnitName;
  bool verify = false;
  unit::UnitOptions unit;
};

std::string Usage() {
  std::string usage = std::string(
                          "usage: vessa-unit-sim [--name NAME] [--verify] [unit options]\n"
                          "                      [--help] [--version]\n"
                          "  --name NAME          the JACK client name the updater sees (default\n"
                          "                       \"") +
                      unit::kDefaultUnitName +
                      "\")\n"
                      "  --verify             at the end, report whether the flash holds every "
                      "image\n"
                      "                       at its plan address\n"
                      "  --version            print the program's version and end\n"
                      "  --trace FILE         record the unit's traffic\n";
  usage += unit::UnitOptionsUsage();
  usage += "Every option's value may also be attached: --name=NAME.\nexit status:\n";
  for (const auto& [status, meaning] : kExitStatusTable) {
    usage += "  " + std::to_string(status) + "  " + meaning + '\n';
  }
  return usage;
}

bool Parse(const std::vector<std::string>& args, SimOptions& options, std::string& error) {
  for (std::size_t i = 0; i < args.size();) {
    const unit::OptionWord word = unit::SplitOptionWord(args[i]);
    bool* flag = nullptr;
    if (word.name == "--help" || word.name == "-h") flag = &options.help;
    if (word.name == "--version") flag = &options.version;
    if (word.name == "--verify") flag = &options.verify;
    if (flag) {
      if (word.attachedValue) {
        error = word.name + " takes no value";
        return false;
      }
      *flag = true;
      ++i;
    } else if (word.name == "--name") {
      const auto name = unit::TakeOptionValue(args, i, error);
      if (!name) return false;
      options.name = *name;
    } else if (!unit::ParseUnitOption(args, i, options.unit, error)) {
      if (error.empty()) error = "unknown option '" + word.name + "'";
      return false;
    }
  }
  return true;
}

void ReportUnwritable(const char* option, const std::string& path, int error) {
  std::fprintf(stderr, "%s: cannot write %s (%s)%s%s\n", kProgramName, path.c_str(), option,
               error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
}

// Opens `path` for writing the way the unit's trace will be, to learn
// whether it can be and why not; 0 when it can.
int WriteOpenError(const std::string& path) {
  errno = 0;
  std::ofstream probe(path, std::ios::binary | std::ios::trunc);
  return probe.is_open() ? 0 : errno;
}

int Verify(const SimOptions& options, const unit::VirtualUnit& unit) {
  if (!options.verify) return kExitServed;
  const auto misplaced = unit.FirstImageNotInPlace();
  if (misplaced) {
    std::printf("%s: image %d is not in place in the flash.\n", kProgramName, *misplaced);
    return kExitFlashDiffers;
  }
  std::printf("%s: flash verified, every image at its plan address.\n", kProgramName);
  return kExitServed;
}

int Finish(const SimOptions& options, const unit::VirtualUnit& unit, std::ofstream& dump) {
  int status = Verify(options, unit);
  if (dump.is_open() && !unit.DumpFlash(dump)) {
    ReportUnwritable("--dump-flash", options.unit.dumpFlashFile, 0);
    if (status == kExitServed) status = kExitDumpFailed;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Every line goes out as it is written, also into a pipe or a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  SimOptions options;
  std::string error;
  if (!Parse({argv + 1, argv + argc}, options, error)) {
    std::fprintf(stderr, "%s: %s; --help lists the options\n", kProgramName, error.c_str());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(Usage().c_str(), stdout);
    return kExitServed;
  }
  if (options.version) {
    std::printf("%s %s\n", kProgramName, VESSA_VERSION);
    return kExitServed;
  }
  // --preload and --verify speak of the images where the updater's plan puts them.
  options.unit.planImages = engine::PlannedImagePlacements();
  // The files are opened now, so a bad path is refused before serving.
  std::ofstream dump;
  if (!options.unit.dumpFlashFile.empty()) {
    errno = 0;
    dump.open(options.unit.dumpFlashFile, std::ios::binary | std::ios::trunc);
    if (!dump.is_open()) {
      ReportUnwritable("--dump-flash", options.unit.dumpFlashFile, errno);
      return kExitUnwritable;
    }
  }
  // The unit opens its trace as it is built; its reason is learnt first.
  if (!options.unit.traceFile.empty()) {
    if (const int error = WriteOpenError(options.unit.traceFile); error != 0) {
      ReportUnwritable("--trace", options.unit.traceFile, error);
      return kExitUnwritable;
    }
  }

  // Every thread started from here on inherits the blocked signals, so only
  // sigwait below ever takes them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // The unit answers through whichever pair delivered the message.
  std::atomic<midi::jack::VirtualPortPair*> replyPorts{nullptr};
  unit::VirtualUnit unit(options.unit, [&replyPorts](std::span<const std::uint8_t> m) {
    if (auto* ports = replyPorts.load()) ports->Send(m, kSendLimit);
  });
  if (!unit.TraceOpen()) {
    ReportUnwritable("--trace", options.unit.traceFile, 0);
    return kExitUnwritable;
  }
  auto ports = midi::jack::OpenVirtualPorts(
      options.name, [&](midi::jack::VirtualPortPair& pair, std::span<const std::uint8_t> m) {
        replyPorts.store(&pair);
        unit.Receive(m);
      });
  if (!ports) {
    std::fprintf(stderr, "%s: no JACK server answered, or '%s' is taken\n", kProgramName,
                 options.name.c_str());
    return kExitNoServer;
  }
  std::printf("%s: serving as '%s' (%s, %s)\n", kProgramName, options.name.c_str(),
              ports->InputPortName().c_str(), ports->OutputPortName().c_str());

  int signal = 0;
  sigwait(&stopSignals, &signal);
  ports.reset();  // no delivery runs after this
  return Finish(options, unit, dump);
}
