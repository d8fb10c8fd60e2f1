#include "tools/updater_cli/terminal.h"

#include <utility>

namespace vessa::cli {
namespace {

// The blocks of wide characters a port name may carry: Hangul Jamo, CJK
// symbols, kana and ideographs, Hangul syllables, compatibility ideographs,
// full-width forms, and the supplementary ideographs.
constexpr std::pair<char32_t, char32_t> kWideBlocks[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x20000, 0x3FFFD},
};

bool IsWide(char32_t code) {
  for (const auto& [first, last] : kWideBlocks) {
    if (code >= first && code <= last) return true;
  }
  return false;
}

}  // namespace

std::size_t DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80    ? 1
                               : lead >= 0xF0 ? 4
                               : lead >= 0xE0 ? 3
                               : lead >= 0xC0 ? 2
                                              : 1;
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length && at + i < text.size(); ++i) {
      code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    width += IsWide(code) ? 2 : 1;
    at += length;
  }
  return width;
}

std::string PadTo(const std::string& text, std::size_t columns, std::size_t gap) {
  const std::size_t width = DisplayWidth(text);
  return text + std::string((columns > width ? columns - width : 0) + gap, ' ');
}

void FitToTerminal(std::FILE* out, std::string& text) {
  const int width = TerminalColumns(out);
  if (width <= 0) return;
  auto columns = static_cast<std::size_t>(width - 1);
  if (text.size() <= columns) return;
  // Back to the start of the character the cut would split.
  while (columns > 0 && (static_cast<unsigned char>(text[columns]) & 0xC0) == 0x80) --columns;
  text.resize(columns);
}

}  // namespace vessa::cli
