#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/locked_append.h"

namespace vessa::platform {
namespace {

constexpr mode_t kLogFileMode = 0644;
constexpr std::chrono::milliseconds kLockRetry{10};

std::string Reason(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// A lock that cannot be had at once is tried again, up to the patience, so
// a writer that never lets go cannot hold the run's end for ever.
bool LockExclusive(int fd, std::string& error) {
  const auto deadline = std::chrono::steady_clock::now() + kAppendLockPatience;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      error = Reason("cannot lock it", errno);
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      error = "another program holds its lock";
      return false;
    }
    std::this_thread::sleep_for(kLockRetry);
  }
  return true;
}

bool WriteAll(int fd, const std::string& text, std::string& error) {
  for (std::size_t written = 0; written < text.size();) {
    const ssize_t count = write(fd, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      error = Reason("cannot write it", count < 0 ? errno : ENOSPC);
      return false;
    }
    written += static_cast<std::size_t>(count);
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
  const int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kLogFileMode);
  if (fd < 0) {
    error = Reason("cannot open it", errno);
    return false;
  }
  std::string text(line);
  text += '\n';
  // O_APPEND puts every write at the end; the lock keeps a line that needs
  // more than one write whole, and keeps out writers that do not append.
  const bool written = LockExclusive(fd, error) && WriteAll(fd, text, error);
  // Closing releases the lock.
  close(fd);
  return written;
}

}  // namespace vessa::platform
