#pragma once
// The command line of vessa-updater-cli.

#include <optional>
#include <string>
#include <vector>

#include "unit/unit_options.h"

namespace vessa::cli {

// The program's name, which starts every line it writes to stderr.
inline constexpr const char* kProgramName = "vessa-updater-cli";

struct CliOptions {
  bool help = false;
  bool version = false;
  bool list = false;
  // Every unit whose ports carry the names of an instance number, in parallel.
  bool all = false;
  std::optional<std::string> inPort;  // an index or an exact name
  std::optional<std::string> outPort;
  std::string traceFile;
  // The run log: this file, none (--no-log), or by default the user's data
  // folder's for a run on real ports and none for a simulated one.
  std::optional<std::string> logFile;
  bool noLog = false;
  bool simulate = false;
  unit::UnitOptions unit;  // only with --simulate
};

// Nothing, with `error` set, when the command line is not valid.
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args, std::string& error);

// The whole usage text: options, unit options and exit statuses.
std::string CliUsage();

}  // namespace vessa::cli
