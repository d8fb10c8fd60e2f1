#pragma once
// What the console updater needs to know of its terminal, apart from the
// operating system: whether the progress bar can be redrawn in place there,
// and how wide the terminal is.

#include <cstdio>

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

}  // namespace vessa::cli
