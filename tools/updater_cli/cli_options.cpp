/*
 * Turns the updater's argument list into a CliOptions and builds its help text. ParseCliOptions
 * walks the arguments with one index. Flags advance it by one here, while value options and unit
 * options leave the loop's own step to the unit library helpers, so those must move the index past
 * what they consume. Once every argument is read, it rejects option combinations that cannot go
 * together. CliUsage adds the unit library's usage and the exit status table to the fixed text.
 */
#include "tools/updater_cli/cli_options.h"

#include <array>
#include <string_view>

#include "tools/updater_cli/exit_status.h"

namespace vessa::cli {
namespace {

// Each may carry its value as the next argument or attached after "=".
constexpr std::array<std::string_view, 5> kValueOptions = {"--in", "--out", "--trace",
                                                           "--unit-trace", "--log"};

// An exact match only, so "-in" or "--IN" is not a value option.
bool TakesValue(const std::string& name) {
  for (const auto option : kValueOptions) {
    if (option == name) return true;
  }
  return false;
}

// Sets a flag option; false when it is not one of ours.
bool TakeFlag(const std::string& name, CliOptions& options) {
  // "-h" is the only short spelling the parser accepts.
  if (name == "--help" || name == "-h") {
    options.help = true;
  } else if (name == "--version") {
    options.version = true;
  } else if (name == "--list") {
    options.list = true;
  } else if (name == "--all") {
    options.all = true;
  } else if (name == "--simulate") {
    options.simulate = true;
  } else if (name == "--no-log") {
    options.noLog = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args,
                                          std::string& error) {
  CliOptions options;
  // Checked against --simulate only after the whole walk, so order is free: "--unit-trace F
  // --simulate" passes.
  bool unitOptionSeen = false;
  // Starts empty so the check on an unknown word can tell whether a helper already wrote its own
  // message.
  error.clear();
  for (std::size_t i = 0; i < args.size();) {
    const unit::OptionWord word = unit::SplitOptionWord(args[i]);
    if (TakeFlag(word.name, options)) {
      // "--list=x" splits into the name "--list" plus an attached value and is refused here.
      if (word.attachedValue) {
        error = word.name + " takes no value";
        return std::nullopt;
      }
      ++i;
    } else if (TakesValue(word.name)) {
      // The loop does not advance the index in this branch, so this call moves it past the option
      // and its value.
      const auto value = unit::TakeOptionValue(args, i, error);
      if (!value) return std::nullopt;
      // --trace always records the updater's own traffic, also with --simulate.
      if (word.name == "--in") options.inPort = *value;
      if (word.name == "--out") options.outPort = *value;
      if (word.name == "--trace") options.traceFile = *value;
      if (word.name == "--log") options.logFile = *value;
      if (word.name == "--unit-trace") {
        options.unit.traceFile = *value;
        unitOptionSeen = true;
      }
    } else if (unit::ParseUnitOption(args, i, options.unit, error)) {
      unitOptionSeen = true;
    } else {
      // Only words no branch claimed and no helper already explained get the generic message.
      if (error.empty()) error = "unknown option '" + word.name + "'";
      return std::nullopt;
    }
  }
  // The first clash in this order is the one reported: "--all --in 0 --simulate" gives "--all
  // takes no --in".
  if (options.all) {
    // Each unit's ports come from its instance number, and a trace would mix
    // every unit's traffic into one file.
    for (const auto& [given, name] :
         {std::pair{options.list, "--list"}, std::pair{options.inPort.has_value(), "--in"},
          std::pair{options.outPort.has_value(), "--out"},
          std::pair{!options.traceFile.empty(), "--trace"},
          std::pair{options.simulate, "--simulate"}}) {
      if (given) {
        error = std::string("--all takes no ") + name;
        return std::nullopt;
      }
    }
  }
  // An empty --log value still counts as given, because the optional is engaged.
  if (options.logFile && options.noLog) {
    error = "--log and --no-log exclude each other";
    return std::nullopt;
  }
  // This covers --unit-trace as well as any option ParseUnitOption accepted.
  if (unitOptionSeen && !options.simulate) {
    error = "unit options need --simulate";
    return std::nullopt;
  }
  return options;
}

std::string CliUsage() {
  std::string usage =
      "usage: vessa-updater-cli [--list] [--in PORT] [--out PORT] [--trace FILE]\n"
      "                         [--log FILE | --no-log] [--simulate [unit options]]\n"
      "                         [--help] [--version]\n"
      "       vessa-updater-cli --all [--log FILE | --no-log]\n"
      "  --list               print the MIDI input and output ports and end\n"
      "  --in PORT, --out PORT  the unit's ports, by index or exact name; without\n"
      "                       them the ports named for this instance are chosen\n"
      "  --trace FILE         record every SysEx message sent (>) or received (<)\n"
      "  --log FILE           append the run's record to FILE (JSON Lines); by default\n"
      "                       a run on real ports appends to\n"
      "                       $XDG_DATA_HOME/vessa-updater/runs.jsonl\n"
      "                       (~/.local/share/vessa-updater/runs.jsonl), a simulated\n"
      "                       one to no log\n"
      "  --no-log             append no record\n"
      "  --simulate           update the built-in virtual unit and verify its flash\n"
      "  --all                update every unit whose ports carry the names the dialog\n"
      "                       preselects for instances 1 to 20, side by side, each\n"
      "                       under its instance number (one a running copy holds is\n"
      "                       skipped), and end with a table of the results\n"
      "  --version            print the program's version and end\n"
      "Every option's value may also be attached: --in=PORT.\n"
      "unit options (with --simulate):\n"
      "  --unit-trace FILE    record the virtual unit's traffic\n";
  usage += unit::UnitOptionsUsage();
  usage += "exit status:\n";
  // Pads each status to five columns. For example, 2 gets four spaces after it and 130 gets two,
  // so the meanings line up.
  for (const auto& [status, meaning] : kExitStatusTable) {
    const std::string number = std::to_string(status);
    usage += "  " + number + std::string(5 - number.size(), ' ') + meaning + '\n';
  }
  usage +=
      "Ctrl-C (SIGINT) or SIGTERM stops a run the way closing the dialog does; a\n"
      "second one ends the program at once.\n";
  return usage;
}

}  // namespace vessa::cli
