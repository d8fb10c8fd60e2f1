#pragma once
// How long a 64-Mbit serial NOR flash typically works on an erase or a
// program, for a virtual unit that should take as long as a real one.

#include <chrono>
#include <cstdint>

namespace vessa::unit {

// The flash programs whole 256-byte pages: every page the range touches
// costs one page-program time.
std::chrono::microseconds TypicalProgramTime(std::uint32_t address, std::uint32_t length);

// The range widened to whole 4 KiB sectors, erased as a flash driver would:
// at each step the largest aligned block (64 KiB, 32 KiB, else one sector)
// that stays inside it.
std::chrono::microseconds TypicalEraseTime(std::uint32_t address, std::uint32_t length);

}  // namespace vessa::unit
