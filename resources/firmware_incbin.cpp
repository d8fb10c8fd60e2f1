// Images linked in by the assembler (firmware_images.S), in the read-only
// data of the executable on Linux and on Windows alike.
#include "resources/firmware.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>

extern "C" {
#define VESSA_DECLARE_IMAGE(id)                            \
  extern const std::uint8_t vessa_firmware_##id##_begin[]; \
  extern const std::uint8_t vessa_firmware_##id##_end[];
VESSA_DECLARE_IMAGE(129)
VESSA_DECLARE_IMAGE(133)
VESSA_DECLARE_IMAGE(136)
VESSA_DECLARE_IMAGE(139)
VESSA_DECLARE_IMAGE(142)
#undef VESSA_DECLARE_IMAGE
}

namespace vessa::resources {
namespace {

std::span<const std::uint8_t> Between(const std::uint8_t* begin, const std::uint8_t* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

std::optional<std::span<const std::uint8_t>> FirmwareImage(int id) {
  switch (id) {
    case 129:
      return Between(vessa_firmware_129_begin, vessa_firmware_129_end);
    case 133:
      return Between(vessa_firmware_133_begin, vessa_firmware_133_end);
    case 136:
      return Between(vessa_firmware_136_begin, vessa_firmware_136_end);
    case 139:
      return Between(vessa_firmware_139_begin, vessa_firmware_139_end);
    case 142:
      return Between(vessa_firmware_142_begin, vessa_firmware_142_end);
    default:
      return std::nullopt;
  }
}

void PageOut(std::span<const std::uint8_t> imageBytes) {
#ifdef _WIN32
  static const std::uintptr_t pageSize = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<std::uintptr_t>(info.dwPageSize);
  }();
#else
  static const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
#endif
  const auto begin = reinterpret_cast<std::uintptr_t>(imageBytes.data());
  const std::uintptr_t first = (begin + pageSize - 1) / pageSize * pageSize;
  const std::uintptr_t last = (begin + imageBytes.size()) / pageSize * pageSize;
  if (last <= first) return;
  // The images lie in the executable's read-only data, mapped from its file:
  // pages let go here are read from the file again when touched.
#ifdef _WIN32
  // On pages that are not locked, this takes them out of the working set.
  static_cast<void>(VirtualUnlock(reinterpret_cast<void*>(first), last - first));
#else
  static_cast<void>(madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED));
#endif
}

}  // namespace vessa::resources
