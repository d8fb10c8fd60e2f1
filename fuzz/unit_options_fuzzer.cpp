// The unit options as a front end reads them: an argument vector cut from the
// input at each NUL, taken one option at a time. Whatever the parser accepts
// must keep its documented ranges, and it must say why it refuses an option
// it knows.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/unit_option_checks.h"
#include "unit/unit_options.h"

namespace {

// The options UnitOptionsUsage lists, with --trace.
constexpr std::array<std::string_view, 5> kUnitOptions = {"--identity", "--preload", "--fault",
                                                          "--trace", "--dump-flash"};

bool IsUnitOption(const std::string& arg) {
  return std::find(kUnitOptions.begin(), kUnitOptions.end(), arg) != kUnitOptions.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vessa::fuzz;
  using namespace vessa::unit;
  const std::vector<std::string> args = CutArguments(data, size);
  for (const std::string& arg : args) {
    if (const auto rule = ParseFaultRule(arg)) CheckFaultRule(*rule);
  }

  UnitOptions options;
  std::string error;
  for (std::size_t index = 0; index < args.size();) {
    const std::size_t at = index;
    if (ParseUnitOption(args, index, options, error)) {
      VESSA_FUZZ_REQUIRE(error.empty());
      VESSA_FUZZ_REQUIRE((index == at + 1 || index == at + 2) && index <= args.size());
    } else {
      VESSA_FUZZ_REQUIRE(index == at);
      VESSA_FUZZ_REQUIRE(!error.empty() || !IsUnitOption(args[at]));
      index = at + 1;  // as a front end would after reporting it
    }
  }
  CheckUnitOptions(options);
  return 0;
}
