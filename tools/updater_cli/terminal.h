#pragma once
// What the console updater needs to know of its terminal, apart from the
// operating system: whether the progress bar can be redrawn in place there,
// and how wide the terminal is; and how text is fitted to it.

#include <cstdio>
#include <string>
#include <string_view>

namespace vessa::cli {

// Once, at start: every line goes out as it is written, also into a pipe or
// a file, so a log shows what the program is doing while it waits; and the
// console shows UTF-8 (port names may be in any script).
void PrepareConsole();

// A terminal that takes the bar's "\r" and "\x1b[K" redraws; otherwise the
// updater prints plain lines (a pipe, a file, a console without them).
bool IsBarTerminal(std::FILE* out);

// Columns of the terminal `out` writes to; 0 when unknown.
int TerminalColumns(std::FILE* out);

// The columns `text` (UTF-8) takes on a terminal: East Asian wide
// characters, such as the katakana of a Japanese port name, take two.
std::size_t DisplayWidth(std::string_view text);

// `text` followed by blanks up to `columns` columns, and at least `gap` more.
std::string PadTo(const std::string& text, std::size_t columns, std::size_t gap = 2);

// Cuts `text` to the terminal's width: a line that wrapped would leave its
// first rows behind when it is redrawn. Bytes are counted, so a name in
// UTF-8 is cut early rather than late, and never inside a character.
void FitToTerminal(std::FILE* out, std::string& text);

}  // namespace vessa::cli
