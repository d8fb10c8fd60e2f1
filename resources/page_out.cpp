#include "page_out.h"

#include "resources/firmware.h"

namespace vessa::resources {

void PageOut(std::span<const std::uint8_t> imageBytes) {
  static const std::uintptr_t pageSize = SystemPageSize();
  const auto begin = reinterpret_cast<std::uintptr_t>(imageBytes.data());
  const std::uintptr_t first = (begin + pageSize - 1) / pageSize * pageSize;
  const std::uintptr_t last = (begin + imageBytes.size()) / pageSize * pageSize;
  // Only pages wholly inside the bytes: a page shared with other data stays.
  if (last > first) ReleasePages(first, last - first);
}

}  // namespace vessa::resources
