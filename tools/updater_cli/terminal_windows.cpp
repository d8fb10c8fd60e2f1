#include <io.h>
#include <windows.h>

#include "tools/updater_cli/terminal.h"

namespace vessa::cli {
namespace {

// The console behind a C stream, or null for a pipe or a file.
HANDLE ConsoleOf(std::FILE* out) {
  if (_isatty(_fileno(out)) == 0) return nullptr;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) return nullptr;
  return handle;
}

}  // namespace

void PrepareConsole() {
  // The C runtime here has no line buffering (it would buffer fully), so
  // every write goes out at once.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  // Text goes out as UTF-8 bytes; the console must read them so.
  SetConsoleOutputCP(CP_UTF8);
}

bool IsBarTerminal(std::FILE* out) {
  HANDLE console = ConsoleOf(out);
  if (console == nullptr) return false;
  // The redraws need the console's escape sequences; a console without them
  // gets plain lines.
  DWORD mode = 0;
  GetConsoleMode(console, &mode);
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

int TerminalColumns(std::FILE* out) {
  HANDLE console = ConsoleOf(out);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (console == nullptr || GetConsoleScreenBufferInfo(console, &info) == 0) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace vessa::cli
