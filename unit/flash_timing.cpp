/*
 * Estimates flash busy times from fixed datasheet-like figures: programming is charged per page
 * the range touches, erasing per block in a greedy split of the range widened to whole sectors.
 */
#include "unit/flash_timing.h"

#include <array>

namespace vessa::unit {
namespace {

using std::chrono::microseconds;

// Typical figures of 64-Mbit 3 V serial NOR flash datasheets.
constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kPageSize = 256;
constexpr microseconds kPageProgramTime{400};

struct EraseUnit {
  std::uint64_t size;
  microseconds time;
};

// Largest first; the last one is the smallest erasable unit.
constexpr std::array<EraseUnit, 3> kEraseUnits = {{
    {64 * kKiB, microseconds{150'000}},
    {32 * kKiB, microseconds{120'000}},
    {4 * kKiB, microseconds{45'000}},
}};
constexpr std::uint64_t kSectorSize = kEraseUnits.back().size;

std::uint64_t RoundDown(std::uint64_t value, std::uint64_t unit) {
  return value / unit * unit;
}

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t unit) {
  return RoundDown(value + unit - 1, unit);
}

}  // namespace

microseconds TypicalProgramTime(std::uint32_t address, std::uint32_t length) {
  if (length == 0) return microseconds{0};
  // 64-bit so an end past 4 GiB does not wrap. Example: address 496, length 32 ends at 528; pages
  // from 256 to 768 make 2 pages, 800 µs.
  const std::uint64_t end = std::uint64_t{address} + length;
  const std::uint64_t pages = (RoundUp(end, kPageSize) - RoundDown(address, kPageSize)) / kPageSize;
  return kPageProgramTime * static_cast<microseconds::rep>(pages);
}

microseconds TypicalEraseTime(std::uint32_t address, std::uint32_t length) {
  if (length == 0) return microseconds{0};
  std::uint64_t at = RoundDown(address, kSectorSize);
  const std::uint64_t end = RoundUp(std::uint64_t{address} + length, kSectorSize);
  microseconds total{0};
  // Both ends are sector-aligned, so the 4 KiB unit always fits and each turn advances. Example:
  // 4096 plus 64 KiB costs seven sectors up to 32768, one 32 KiB block up to 65536 and one last
  // sector: 480 ms.
  while (at < end) {
    for (const EraseUnit& unit : kEraseUnits) {
      if (at % unit.size == 0 && at + unit.size <= end) {
        total += unit.time;
        at += unit.size;
        break;
      }
    }
  }
  return total;
}

}  // namespace vessa::unit
