#include <sys/mman.h>
#include <unistd.h>

#include "page_out.h"

namespace vessa::resources {

std::uintptr_t SystemPageSize() {
  return static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
}

void ReleasePages(std::uintptr_t first, std::size_t bytes) {
  // The images are mapped from the executable's file and never written, so
  // dropping their pages loses nothing.
  static_cast<void>(madvise(reinterpret_cast<void*>(first), bytes, MADV_DONTNEED));
}

}  // namespace vessa::resources
