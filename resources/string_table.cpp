/*
 * Keeps the program's user-visible texts in a fixed table looked up by id, and fills the "%d"
 * fields of such a text with numbers in order. FormatString builds a new string, while
 * FormatStringInto clears and refills the caller's string.
 */
#include "resources/string_table.h"

#include <array>
#include <charconv>
#include <utility>

namespace vessa::resources {
namespace {

constexpr std::array<std::pair<int, std::string_view>, 14> kStringTable = {{
    {kIdsAboutItem, "About ORVANE Vessa Series Updater(&A)..."},
    {kIdsTimeOut1, "Time out error(1)"},
    {kIdsTimeOut2, "Time out error(2)"},
    {kIdsTimeOut3, "Time out error(3)"},
    {kIdsIllegalDevice, "Illegal device connected."},
    {kIdsUseUpdateMode, "Please use the firmware update mode."},
    {kIdsTransferError, "Transfer error occurred."},
    {kIdsUpdateCompleted, "Version update completed."},
    {kIdsInProgress, "In Progress."},
    {kIdsCantOpenMidiIn, "Can't open MIDI In device."},
    {kIdsErrorCaption, "Error"},
    {kIdsCantOpenMidiOut, "Can't open MIDI Out device."},
    {kIdsErasingFlash, "Erasing Flash memory."},
    // Two blanks after "transmit" and one at the end belong to the text.
    {kIdsDataTransmit, "Data transmit  %d / %d "},
}};

constexpr std::string_view kNumberField = "%d";

}  // namespace

std::string_view LoadString(int id) {
  // A linear search over the fourteen entries; the first entry with a matching id wins.
  for (const auto& [entryId, text] : kStringTable) {
    if (entryId == id) return text;
  }
  // An unknown id yields an empty view.
  return {};
}

std::string FormatString(std::string_view format, std::initializer_list<std::int64_t> numbers) {
  std::string text;
  FormatStringInto(text, format, numbers);
  return text;
}

void FormatStringInto(std::string& text, std::string_view format,
                      std::initializer_list<std::int64_t> numbers) {
  text.clear();
  auto next = numbers.begin();
  std::size_t pos = 0;
  while (pos < format.size()) {
    const std::size_t field = format.find(kNumberField, pos);
    // Filling stops at the first field with no number left, or when no field remains; the rest of
    // the format is then copied as it stands, and extra numbers are ignored. Example: "Data
    // transmit  %d / %d " with {3} gives "Data transmit  3 / %d ".
    if (field == std::string_view::npos || next == numbers.end()) break;
    text.append(format.substr(pos, field - pos));
    std::array<char, 24> digits{};  // any 64-bit number with its sign
    // to_chars always fits: the longest 64-bit value, its sign included, is 20 characters.
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), *next++);
    text.append(digits.data(), written.ptr);
    pos = field + kNumberField.size();
  }
  // Copies whatever follows the last filled field, or the whole format when nothing was filled.
  text.append(format.substr(pos));
}

}  // namespace vessa::resources
