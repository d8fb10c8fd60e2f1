/*
 * Instance locks on Windows as named mutexes, one per name, whose handles stay open until the
 * object is destroyed.
 */
#include "platform/mutex_instance_lock.h"

#include <windows.h>

#include "platform/windows_text.h"

namespace vessa::platform {

std::wstring MutexObjectName(const std::string& name) {
  return L"Local\\" + WideFromUtf8(name);
}

MutexInstanceLock::~MutexInstanceLock() {
  for (void* handle : held_) CloseHandle(handle);
}

bool MutexInstanceLock::TryAcquire(const std::string& name) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, MutexObjectName(name).c_str());
  if (mutex == nullptr) return false;
  // The name already existed, so another holder has it; the handle to that mutex is closed so
  // nothing stays held.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  held_.push_back(mutex);
  return true;
}

std::unique_ptr<InstanceLock> CreateSystemInstanceLock() {
  return std::make_unique<MutexInstanceLock>();
}

}  // namespace vessa::platform
