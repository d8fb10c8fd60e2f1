#pragma once
// The exit statuses of vessa-updater-cli: one cause each, so a script can
// tell a failed update from a missing cable or a typo. The usage text and
// the README list them from here.

#include <array>

namespace vessa::cli {

enum ExitStatus : int {
  kExitCompleted = 0,
  kExitFailed = 1,
  kExitUsage = 2,
  kExitFlashDiffers = 3,
  kExitDumpFailed = 4,
  kExitNoPort = 5,
  kExitNoInstanceNumber = 6,
  kExitUnwritable = 7,
  kExitNotAllCompleted = 8,
  // What a shell reports for a program ended by Ctrl-C, also used for SIGTERM.
  kExitInterrupted = 130,
};

struct ExitStatusMeaning {
  ExitStatus status;
  const char* meaning;
};

inline constexpr std::array<ExitStatusMeaning, 10> kExitStatusTable = {{
    {kExitCompleted, "the update completed (with --simulate: and the flash was verified)"},
    {kExitFailed, "the update failed; the error line gives the reason"},
    {kExitUsage, "the command line is not valid"},
    {kExitFlashDiffers, "completed, but the simulated unit's flash does not hold every image"},
    {kExitDumpFailed, "completed, but the --dump-flash file could not be written"},
    {kExitNoPort, "a MIDI port asked for, or named for this instance, is not there"},
    {kExitNoInstanceNumber, "all 20 instance numbers are held by running copies"},
    {kExitUnwritable, "an output file (--trace, --unit-trace, --dump-flash) cannot be opened"},
    {kExitNotAllCompleted,
     "--all: not every unit found completed (one failed, was stopped or was skipped)"},
    {kExitInterrupted, "stopped by SIGINT or SIGTERM"},
}};

}  // namespace vessa::cli
