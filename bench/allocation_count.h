#pragma once
// Counts the program's heap allocations (operator new), so a benchmark can
// say how many a piece of work makes. A thread can leave its own out.

#include <cstdint>

namespace vessa::bench {

std::uint64_t AllocationsSoFar();
// While set on a thread, that thread's allocations are not counted.
void LeaveThreadUncounted(bool uncounted);

}  // namespace vessa::bench
