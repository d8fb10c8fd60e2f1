/*
 * Checks PreselectPort, which takes the port names a driver lists and a copy's instance number and
 * returns the index of the port to preselect, or -1 when none fits. The cases show that copy 1
 * wants a preferred base name exactly, copy N above 1 wants it followed by " (N)", comparison is
 * case-sensitive, and when several ports qualify the last one wins. Each case is a PreselectCase
 * fed through the parameterized Preselect suite, and PrintTo lets listings show it by its name
 * field.
 */
#include "engine/port_preselection.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"
#include "unit/unit_options.h"

namespace vessa::engine {
namespace {

// The first entry of kPreferredPortBaseNames, taken from the table so the cases follow it rather
// than spelling its bytes out.
const std::string kJapanese(kPreferredPortBaseNames[0]);

struct PreselectCase {
  const char* name;
  std::vector<std::string> ports;
  // The copy's number: 1 matches the bare name, 12 matches the name followed by " (12)".
  int instance;
  // An index into ports, or -1 when no port should be picked, as with an empty list or a name
  // differing only in case.
  std::int32_t expected;
};

// Test listings show the case, not its bytes.
void PrintTo(const PreselectCase& c, std::ostream* os) {
  *os << c.name;
}

class Preselect : public ::testing::TestWithParam<PreselectCase> {};

TEST_P(Preselect, PicksTheLastExactMatch) {
  EXPECT_EQ(PreselectPort(GetParam().ports, GetParam().instance), GetParam().expected);
}

// SecondInstanceIgnoresPlainName shows copy 2 picks nothing even when the bare name is the only
// port; LaterMatchWinsWhateverBaseName gives 2 because two different preferred names match at 1
// and 2 and the later index is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, Preselect,
    ::testing::Values(PreselectCase{.name = "FirstInstancePlainName",
                                    .ports = {"Other", "USB Audio Device"},
                                    .instance = 1,
                                    .expected = 1},
                      PreselectCase{.name = "SecondInstanceNumberedName",
                                    .ports = {"USB Audio Device", "USB Audio Device (2)"},
                                    .instance = 2,
                                    .expected = 1},
                      PreselectCase{.name = "SecondInstanceIgnoresPlainName",
                                    .ports = {"USB Audio Device"},
                                    .instance = 2,
                                    .expected = -1},
                      PreselectCase{.name = "CaseMatters",
                                    .ports = {"usb audio device", "ORVANE VESSA SERIES"},
                                    .instance = 1,
                                    .expected = -1},
                      PreselectCase{.name = "LaterMatchWinsWhateverBaseName",
                                    .ports = {kJapanese, "ORVANE Vessa Series", "USB Audio Device"},
                                    .instance = 1,
                                    .expected = 2},
                      PreselectCase{.name = "JapaneseName",
                                    .ports = {"x", kJapanese + " (12)"},
                                    .instance = 12,
                                    .expected = 1},
                      PreselectCase{.name = "NoPorts", .ports = {}, .instance = 1, .expected = -1}),
    vessa::testing::NameOfCase());

// The virtual unit keeps its name apart from the engine; the first copy of
// the dialog must still find it among other ports.
TEST(VirtualUnitName, IsPreselectedByTheFirstCopy) {
  // Only the second port carries the virtual unit's default name, so copy 1 must answer 1, not -1.
  EXPECT_EQ(PreselectPort({"Midi Through Port-0", unit::kDefaultUnitName}, 1), 1);
}

}  // namespace
}  // namespace vessa::engine
