#include <windows.h>

#include <string>
#include <system_error>
#include <thread>

#include "platform/locked_append.h"

namespace vessa::platform {
namespace {

constexpr std::chrono::milliseconds kLockRetry{10};

std::string Reason(const char* what, DWORD error) {
  return std::string(what) + ": " + std::system_category().message(static_cast<int>(error));
}

// The whole file, as far as it may ever grow: every writer locks the same
// range, so the lock works like a lock on the file.
bool LockExclusive(HANDLE file, std::string& error) {
  const auto deadline = std::chrono::steady_clock::now() + kAppendLockPatience;
  for (;;) {
    OVERLAPPED from{};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                   &from)) {
      return true;
    }
    const DWORD lastError = GetLastError();
    if (lastError != ERROR_LOCK_VIOLATION) {
      error = Reason("cannot lock it", lastError);
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      error = "another program holds its lock";
      return false;
    }
    std::this_thread::sleep_for(kLockRetry);
  }
}

bool WriteAll(HANDLE file, const std::string& text, std::string& error) {
  for (std::size_t written = 0; written < text.size();) {
    DWORD count = 0;
    const auto chunk = static_cast<DWORD>(text.size() - written);
    if (!WriteFile(file, text.data() + written, chunk, &count, nullptr) || count == 0) {
      error = Reason("cannot write it", GetLastError());
      return false;
    }
    written += count;
  }
  return true;
}

}  // namespace

bool AppendLineLocked(const std::filesystem::path& file, std::string_view line,
                      std::string& error) {
  std::error_code folderError;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), folderError);
  if (folderError) {
    error = "cannot make its folder: " + folderError.message();
    return false;
  }
  // FILE_APPEND_DATA alone: every write goes to the end of the file.
  const HANDLE handle =
      CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = Reason("cannot open it", GetLastError());
    return false;
  }
  std::string text(line);
  text += '\n';  // JSON Lines: the same line end on every system
  const bool written = LockExclusive(handle, error) && WriteAll(handle, text, error);
  // Closing releases the lock.
  CloseHandle(handle);
  return written;
}

}  // namespace vessa::platform
