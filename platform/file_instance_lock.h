#pragma once
// Instance locks on Linux: files in a private folder, each locked with flock.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/instance_lock.h"

namespace vessa::platform {

// Locks as files in one folder, with an exclusive non-blocking flock each. The
// files are never deleted: deleting would let two copies lock different files
// of the same name.
class FileInstanceLock : public InstanceLock {
 public:
  explicit FileInstanceLock(std::filesystem::path folder);
  ~FileInstanceLock() override;
  FileInstanceLock(const FileInstanceLock&) = delete;
  FileInstanceLock& operator=(const FileInstanceLock&) = delete;

  bool TryAcquire(const std::string& name) override;

 private:
  std::filesystem::path folder_;
  std::vector<int> heldDescriptors_;
};

// The folder for the system's locks: $XDG_RUNTIME_DIR when usable, else a
// private per-user folder under /tmp (created 0700, ownership checked).
// Empty when neither is usable.
std::filesystem::path DefaultLockFolder();

}  // namespace vessa::platform
