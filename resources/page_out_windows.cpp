#include <windows.h>

#include "page_out.h"

namespace vessa::resources {

std::uintptr_t SystemPageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return static_cast<std::uintptr_t>(info.dwPageSize);
}

void ReleasePages(std::uintptr_t first, std::size_t bytes) {
  // On pages that are not locked this takes them out of the working set; it
  // reports "not locked", which is the point.
  static_cast<void>(VirtualUnlock(reinterpret_cast<void*>(first), bytes));
}

}  // namespace vessa::resources
