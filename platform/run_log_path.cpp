/*
 * Picks the run log's path from environment variables by one of two systems' rules. A lookup
 * function supplies each variable, and only absolute values are kept. The first usable folder gets
 * the log folder and file names appended, with the preferred variable tried before its fallback.
 * DefaultRunLogPath chooses the rules when the program is built and reads this process's
 * environment, while RunLogPathFrom accepts any rules and lookup.
 */
#include "platform/run_log_path.h"

#include <cstdlib>

namespace vessa::platform {
namespace {

constexpr const char* kLogFolderName = "vessa-updater";
constexpr const char* kLogFileName = "runs.jsonl";

// Judged by the rules' own system, not the one this runs on, so either
// system's rules can be checked anywhere.
bool IsAbsolute(DataFolderRules rules, const std::filesystem::path& folder) {
  const std::u8string text = folder.u8string();
  if (rules == DataFolderRules::kXdg) return text.starts_with(u8"/");
  const auto isSeparator = [](char8_t c) { return c == u8'\\' || c == u8'/'; };
  // A drive path needs a letter, a colon and a separator, as in "C:\Users"; "C:Users" counts
  // against the drive's current folder and fails here.
  const bool drive =
      text.size() >= 3 &&
      ((text[0] >= u8'A' && text[0] <= u8'Z') || (text[0] >= u8'a' && text[0] <= u8'z')) &&
      text[1] == u8':' && isSeparator(text[2]);
  // Two leading separators mark a share path such as "\\server\folder"; a single leading separator
  // has no drive and is rejected.
  const bool share = text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1]);
  return drive || share;
}

std::optional<std::filesystem::path> AbsoluteFolder(DataFolderRules rules,
                                                    const EnvironmentLookup& lookup,
                                                    const char* name) {
  auto folder = lookup(name);
  if (!folder || !IsAbsolute(rules, *folder)) return std::nullopt;
  return folder;
}

// A variable's value; on Windows read as UTF-16, so a user name outside the
// ANSI code page still makes a path that exists.
std::optional<std::filesystem::path> ProcessVariable(const char* name) {
#if defined(_WIN32)
  // Widening each char on its own is exact only for ASCII names, which every name RunLogPathFrom
  // asks for is.
  const std::wstring wideName(name, name + std::char_traits<char>::length(name));
  const wchar_t* value = _wgetenv(wideName.c_str());
#else
  const char* value = std::getenv(name);
#endif
  if (value == nullptr) return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace

std::filesystem::path RunLogPathFrom(DataFolderRules rules, const EnvironmentLookup& lookup) {
  std::optional<std::filesystem::path> data;
  if (rules == DataFolderRules::kXdg) {
    data = AbsoluteFolder(rules, lookup, "XDG_DATA_HOME");
    if (!data) {
      // Example: HOME=/home/u with XDG_DATA_HOME unset gives
      // /home/u/.local/share/vessa-updater/runs.jsonl.
      if (auto home = AbsoluteFolder(rules, lookup, "HOME")) data = *home / ".local" / "share";
    }
  } else {
    data = AbsoluteFolder(rules, lookup, "LOCALAPPDATA");
    if (!data) {
      if (auto profile = AbsoluteFolder(rules, lookup, "USERPROFILE")) {
        data = *profile / "AppData" / "Local";
      }
    }
  }
  // Both variables unset or relative: the empty path tells the caller there is no default
  // location.
  if (!data) return {};
  return *data / kLogFolderName / kLogFileName;
}

std::filesystem::path DefaultRunLogPath() {
#if defined(_WIN32)
  constexpr DataFolderRules kRules = DataFolderRules::kWindows;
#else
  constexpr DataFolderRules kRules = DataFolderRules::kXdg;
#endif
  return RunLogPathFrom(kRules, ProcessVariable);
}

}  // namespace vessa::platform
