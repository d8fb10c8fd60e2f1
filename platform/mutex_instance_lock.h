#pragma once
// Instance locks on Windows: one named mutex per name, in the session's
// namespace, so copies under another logon count their numbers apart.

#include <string>
#include <vector>

#include "platform/instance_lock.h"

namespace vessa::platform {

// The object name a lock name takes ("Local\" and the name).
std::wstring MutexObjectName(const std::string& name);

class MutexInstanceLock : public InstanceLock {
 public:
  MutexInstanceLock() = default;
  // Closing the handles frees the names; a copy that dies has them closed
  // by the system.
  ~MutexInstanceLock() override;
  MutexInstanceLock(const MutexInstanceLock&) = delete;
  MutexInstanceLock& operator=(const MutexInstanceLock&) = delete;

  // Creating the mutex and learning that the name was there already is one
  // call, so two copies starting together never both get a name. A name
  // held by another kind of object yields no handle and is skipped.
  bool TryAcquire(const std::string& name) override;

 private:
  std::vector<void*> held_;  // HANDLEs
};

}  // namespace vessa::platform
