// The command line of vessa-updater-cli, as an argument vector cut from the
// input at each NUL. An accepted line keeps the documented ranges and unit
// options only with --simulate; a refused one says why, and never calls an
// option from the usage text unknown.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/unit_option_checks.h"
#include "tools/updater_cli/cli_options.h"

namespace {

// Every option CliUsage and UnitOptionsUsage list.
const std::vector<std::string> kDocumentedOptions = {
    "--help",     "-h",           "--list",     "--in",      "--out",   "--trace",
    "--simulate", "--unit-trace", "--identity", "--preload", "--fault", "--dump-flash"};

bool CallsUnknown(const std::string& error, const std::string& option) {
  return error == "unknown option '" + option + "'";
}

bool IsDefault(const vessa::unit::UnitOptions& unit) {
  const vessa::unit::UnitOptions defaults;
  return unit.identity == defaults.identity && unit.preload == defaults.preload &&
         unit.faults.empty() && unit.traceFile.empty() && unit.dumpFlashFile.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vessa::fuzz;
  const std::vector<std::string> args = CutArguments(data, size);
  std::string error;
  const auto options = vessa::cli::ParseCliOptions(args, error);
  if (!options) {
    VESSA_FUZZ_REQUIRE(!error.empty());
    for (const std::string& option : kDocumentedOptions) {
      VESSA_FUZZ_REQUIRE(!CallsUnknown(error, option));
    }
    return 0;
  }
  VESSA_FUZZ_REQUIRE(error.empty());
  VESSA_FUZZ_REQUIRE(options->simulate || IsDefault(options->unit));
  CheckUnitOptions(options->unit);
  return 0;
}
