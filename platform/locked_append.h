#pragma once
// Appending one line to a file that other processes append to at the same
// time: the folders are made as needed, and the line goes in with one write
// under an exclusive lock on the file (flock on Linux, LockFileEx on
// Windows), so lines are never torn or interleaved.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace vessa::platform {

// How long a writer waits for another to let go of the file before it gives
// up; a writer holds it for one write.
inline constexpr std::chrono::milliseconds kAppendLockPatience{5000};

// Appends `line` and a line end. False, with the system's reason in
// `error`, when the line could not be written whole.
bool AppendLineLocked(const std::filesystem::path& file, std::string_view line, std::string& error);

}  // namespace vessa::platform
