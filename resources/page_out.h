#pragma once
// Where a platform gives pages of mapped read-only data back to the system.

#include <cstddef>
#include <cstdint>

namespace vessa::resources {

std::uintptr_t SystemPageSize();
// Whole pages from `first` for `bytes`, read again from their file if touched.
void ReleasePages(std::uintptr_t first, std::size_t bytes);

}  // namespace vessa::resources
