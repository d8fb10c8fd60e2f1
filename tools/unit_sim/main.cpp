// vessa-unit-sim: a virtual unit on a pair of JACK MIDI ports of its own, for
// updating from another process. Serves until SIGINT or SIGTERM.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/plan_placements.h"
#include "midi/jack/virtual_ports.h"
#include "unit/virtual_unit.h"

namespace {

using namespace vessa;

constexpr std::chrono::milliseconds kSendLimit{1000};
constexpr int kExitServed = 0;
constexpr int kExitUsage = 2;
constexpr int kExitFlashDiffers = 3;
constexpr int kExitNoServer = 4;
constexpr int kExitDumpFailed = 5;  // served, but the flash dump was not written

struct SimOptions {
  std::string name = unit::kDefaultUnitName;
  bool verify = false;
  unit::UnitOptions unit;
};

std::string Usage() {
  return std::string(
             "usage: vessa-unit-sim [--name NAME] [--verify] [unit options]\n"
             "  --name NAME          the JACK client name the updater sees (default\n"
             "                       \"") +
         unit::kDefaultUnitName +
         "\")\n"
         "  --verify             at the end, report whether the flash holds every image\n"
         "                       at its plan address (exit status 3 when not)\n"
         "  --trace FILE         record the unit's traffic\n";
}

bool Parse(const std::vector<std::string>& args, SimOptions& options, std::string& error) {
  for (std::size_t i = 0; i < args.size();) {
    if (args[i] == "--verify") {
      options.verify = true;
      ++i;
    } else if (args[i] == "--name" && i + 1 < args.size()) {
      options.name = args[i + 1];
      i += 2;
    } else if (!unit::ParseUnitOption(args, i, options.unit, error)) {
      if (error.empty()) error = "unknown option '" + args[i] + "'";
      return false;
    }
  }
  return true;
}

void ReportUnwritable(const char* option, const std::string& path) {
  std::fprintf(stderr, "vessa-unit-sim: cannot write %s (%s)\n", path.c_str(), option);
}

int Verify(const SimOptions& options, const unit::VirtualUnit& unit) {
  if (!options.verify) return kExitServed;
  const auto misplaced = unit.FirstImageNotInPlace();
  if (misplaced) {
    std::printf("vessa-unit-sim: image %d is not in place in the flash.\n", *misplaced);
    return kExitFlashDiffers;
  }
  std::printf("vessa-unit-sim: flash verified, every image at its plan address.\n");
  return kExitServed;
}

int Finish(const SimOptions& options, const unit::VirtualUnit& unit, std::ofstream& dump) {
  int status = Verify(options, unit);
  if (dump.is_open() && !unit.DumpFlash(dump)) {
    ReportUnwritable("--dump-flash", options.unit.dumpFlashFile);
    if (status == kExitServed) status = kExitDumpFailed;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  SimOptions options;
  std::string error;
  if (!Parse({argv + 1, argv + argc}, options, error)) {
    std::fprintf(stderr, "vessa-unit-sim: %s\n%s%s", error.c_str(), Usage().c_str(),
                 unit::UnitOptionsUsage());
    return kExitUsage;
  }
  // --preload and --verify speak of the images where the updater's plan puts them.
  options.unit.planImages = engine::PlannedImagePlacements();
  // The dump file is opened now, so a bad path is refused before serving.
  std::ofstream dump;
  if (!options.unit.dumpFlashFile.empty()) {
    dump.open(options.unit.dumpFlashFile, std::ios::binary | std::ios::trunc);
    if (!dump.is_open()) {
      ReportUnwritable("--dump-flash", options.unit.dumpFlashFile);
      return kExitUsage;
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
    ReportUnwritable("--trace", options.unit.traceFile);
    return kExitUsage;
  }
  auto ports = midi::jack::OpenVirtualPorts(
      options.name, [&](midi::jack::VirtualPortPair& pair, std::span<const std::uint8_t> m) {
        replyPorts.store(&pair);
        unit.Receive(m);
      });
  if (!ports) {
    std::fprintf(stderr, "vessa-unit-sim: no JACK server answered, or '%s' is taken\n",
                 options.name.c_str());
    return kExitNoServer;
  }
  std::printf("vessa-unit-sim: serving as '%s' (%s, %s)\n", options.name.c_str(),
              ports->InputPortName().c_str(), ports->OutputPortName().c_str());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  ports.reset();  // no delivery runs after this
  return Finish(options, unit, dump);
}
