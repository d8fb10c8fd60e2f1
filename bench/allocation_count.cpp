#include "allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::uint64_t> allocations{0};
thread_local bool uncounted = false;

}  // namespace

namespace vessa::bench {

std::uint64_t AllocationsSoFar() {
  return allocations.load();
}

void LeaveThreadUncounted(bool leave) {
  uncounted = leave;
}

}  // namespace vessa::bench

// Kept in a file of their own so that no caller sees them inlined.
void* operator new(std::size_t size) {
  if (!uncounted) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
