#include "protocol/encodings.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vessa::protocol {

void EncodeSevenBitInt(std::uint32_t value, std::uint8_t* out) {
  for (std::size_t k = 0; k < kSevenBitIntSize; ++k) {
    out[k] = static_cast<std::uint8_t>((value >> (7 * k)) & 0x7F);
  }
}

std::uint32_t DecodeSevenBitInt(const std::uint8_t* in) {
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    value |= static_cast<std::uint32_t>(in[k] & 0x7F) << (7 * k);
  }
  value |= static_cast<std::uint32_t>(in[4] & 0x0F) << 28;
  return value;
}

void EncodeTwoByteLength(std::uint32_t length, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(length & 0x7F);
  out[1] = static_cast<std::uint8_t>((length >> 7) & 0x7F);
}

std::uint32_t DecodeTwoByteLength(const std::uint8_t* in) {
  return static_cast<std::uint32_t>(in[0] & 0x7F) + 128u * (in[1] & 0x7F);
}

namespace {

constexpr std::uint32_t kGroupData = 7;

// One group of up to seven bytes: their high bits first, then the bytes
// without them.
void PackGroup(std::uint8_t* out, const std::uint8_t* in, std::uint32_t size) {
  std::uint8_t highBits = 0;
  for (std::uint32_t j = 0; j < size; ++j) {
    highBits |= static_cast<std::uint8_t>((in[j] >> 7) << (6 - j));
    out[1 + j] = in[j] & 0x7F;
  }
  out[0] = highBits;
}

void UnpackGroup(std::uint8_t* out, const std::uint8_t* in, std::uint32_t size) {
  const std::uint8_t highBits = in[0];
  for (std::uint32_t j = 0; j < size; ++j) {
    out[j] = static_cast<std::uint8_t>((in[1 + j] & 0x7F) | (((highBits >> (6 - j)) & 1) << 7));
  }
}

// A full group through 64-bit words, on little-endian machines: the seven
// high bits are gathered by one multiplication (bit 7 of byte j lands on bit
// 62 - j; every other product falls below bit 56 or past bit 63), and spread
// back by another (copies of the high-bit byte at shifts 9j + 1 put its bit
// 6 - j on bit 8j + 7, and the copies do not overlap). Each word reads and
// writes eight bytes, the eighth being the next group's, so only a group
// that has a next one is done this way.
constexpr bool kWordGroups = std::endian::native == std::endian::little;
constexpr std::uint64_t kLowSeven = 0x007F7F7F7F7F7F7FULL;
constexpr std::uint64_t kHighBitsAsLowBits = 0x0001010101010101ULL;
constexpr std::uint64_t kGather = (1ULL << 62) | (1ULL << 53) | (1ULL << 44) | (1ULL << 35) |
                                  (1ULL << 26) | (1ULL << 17) | (1ULL << 8);
constexpr std::uint64_t kSpread = (1ULL << 1) | (1ULL << 10) | (1ULL << 19) | (1ULL << 28) |
                                  (1ULL << 37) | (1ULL << 46) | (1ULL << 55);
constexpr std::uint64_t kHighBits = 0x0080808080808080ULL;

void PackGroupByWords(std::uint8_t* out, const std::uint8_t* in) {
  std::uint64_t word = 0;
  std::memcpy(&word, in, sizeof word);
  out[0] = static_cast<std::uint8_t>((((word >> 7) & kHighBitsAsLowBits) * kGather) >> 56);
  const std::uint64_t low = word & kLowSeven;
  std::memcpy(out + 1, &low, sizeof low);
}

void UnpackGroupByWords(std::uint8_t* out, const std::uint8_t* in) {
  std::uint64_t word = 0;
  std::memcpy(&word, in + 1, sizeof word);
  word = (word & kLowSeven) | ((static_cast<std::uint64_t>(in[0] & 0x7F) * kSpread) & kHighBits);
  std::memcpy(out, &word, sizeof word);
}

}  // namespace

std::int32_t PackData(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t count) {
  std::uint8_t* out = destination;
  std::uint32_t start = 0;
  // Eight bytes are read from the group's start and written after its
  // high-bit byte: both stay inside while a next group follows.
  if constexpr (kWordGroups) {
    for (; start + kGroupData < count; start += kGroupData, out += kGroupData + 1) {
      PackGroupByWords(out, source + start);
    }
  }
  for (; start < count; start += kGroupData) {
    const std::uint32_t size = std::min(kGroupData, count - start);
    PackGroup(out, source + start, size);
    out += size + 1;
  }
  return static_cast<std::int32_t>(out - destination);
}

std::int32_t UnpackData(std::uint8_t* destination, const std::uint8_t* source,
                        std::uint32_t packedCount) {
  std::uint8_t* out = destination;
  std::uint32_t start = 0;
  if constexpr (kWordGroups) {
    // The eighth byte written is the next group's first data byte, so that
    // group must carry one.
    for (; start + kGroupData + 3 <= packedCount; start += kGroupData + 1, out += kGroupData) {
      UnpackGroupByWords(out, source + start);
    }
  }
  for (; start < packedCount; start += kGroupData + 1) {
    // A last group of one byte carries high bits and no data.
    const std::uint32_t size = std::min(kGroupData + 1, packedCount - start) - 1;
    UnpackGroup(out, source + start, size);
    out += size;
  }
  return static_cast<std::int32_t>(out - destination);
}

}  // namespace vessa::protocol
