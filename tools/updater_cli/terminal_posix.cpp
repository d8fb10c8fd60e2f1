#include <sys/ioctl.h>
#include <unistd.h>

#include "tools/updater_cli/terminal.h"

namespace vessa::cli {

void PrepareConsole() {
  // A terminal shows the UTF-8 it is given.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

bool IsBarTerminal(std::FILE* out) {
  return isatty(fileno(out)) != 0;
}

int TerminalColumns(std::FILE* out) {
  winsize size{};
  if (ioctl(fileno(out), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace vessa::cli
