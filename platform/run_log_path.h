#pragma once
// Where the run log lives by default: in the user's data folder,
// $XDG_DATA_HOME/vessa-updater/runs.jsonl (else ~/.local/share/...) on
// Linux, %LOCALAPPDATA%\vessa-updater\runs.jsonl on Windows.

#include <filesystem>
#include <functional>
#include <optional>

namespace vessa::platform {

enum class DataFolderRules { kXdg, kWindows };

// An environment variable's value as a path, or nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::filesystem::path>(const char* name)>;

// The run log's path by `rules` from the variables `lookup` gives; empty
// when none of them names a usable folder. Only absolute folders count: a
// relative one would put the log wherever the program happened to start.
std::filesystem::path RunLogPathFrom(DataFolderRules rules, const EnvironmentLookup& lookup);

// The run log's path on this system, from this process's environment.
std::filesystem::path DefaultRunLogPath();

}  // namespace vessa::platform
