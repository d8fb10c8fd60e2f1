/*
 * Checks the byte encodings the protocol builds on: a table-driven CRC-32, five-byte seven-bit
 * integers, two-byte fourteen-bit lengths, and packing that spreads eight-bit data over seven-bit
 * bytes in groups of one high-bit byte plus up to seven data bytes. Output buffers run one byte
 * past the expected length and hold a marker there, so any write beyond the computed length fails
 * a test.
 */
#include "protocol/encodings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "protocol/crc32.h"

namespace vessa::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct CrcCase {
  std::string name;
  Bytes data;
  std::uint32_t expected;
};

TEST(Crc32Test, KnownAnswers) {
  // An empty input must return 0xFFFFFFFF, just as the bytewise loop below returns kCrc32Initial
  // when n is 0, so Crc32 applies no step after the last byte.
  const std::vector<CrcCase> cases = {
      {.name = "digits",
       .data = {'1', '2', '3', '4', '5', '6', '7', '8', '9'},
       .expected = 0x340BC6D9u},
      {.name = "nothing", .data = {}, .expected = 0xFFFFFFFFu},
      {.name = "single A5", .data = {0xA5}, .expected = 0x8B414715u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Crc32(c.data.data(), static_cast<std::uint32_t>(c.data.size())), c.expected)
        << c.name;
  }
}

TEST(Crc32Test, TableEntries) {
  // Entry 0 must be zero, so a byte equal to the register's low byte only shifts the register
  // right by eight.
  EXPECT_EQ(Crc32Table[0], 0u);
  EXPECT_EQ(Crc32Table[1], 0x77073096u);
  EXPECT_EQ(Crc32Table[128], 0xEDB88320u);
  EXPECT_EQ(Crc32Table[255], 0x2D02EF8Du);
}

// The fast path must agree with the definition, one lookup per byte, for
// every length around its eight-byte stride and at every alignment.
TEST(Crc32Test, AgreesWithBytewiseDefinition) {
  Bytes data(80);
  // Bytes follow i * 151 + 3 mod 256, so neighbours differ: byte 0 is 0x03 and byte 1 is 0x9A.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 151 + 3);
  for (std::uint32_t start = 0; start < 8; ++start) {
    for (std::uint32_t n = 0; start + n <= data.size(); ++n) {
      std::uint32_t reg = kCrc32Initial;
      for (std::uint32_t i = 0; i < n; ++i) {
        // The definition: shift the register right by eight and XOR in the entry picked by its low
        // byte XORed with the next input byte.
        reg = (reg >> 8) ^ Crc32Table[(reg ^ data[start + i]) & 0xFF];
      }
      ASSERT_EQ(Crc32(data.data() + start, n), reg) << "start " << start << " length " << n;
    }
  }
}

TEST(SevenBitIntTest, EncodesKnownValues) {
  struct Case {
    std::uint32_t value;
    Bytes bytes;
  };
  // Seven-bit groups, lowest first: 0x22FFC gives 0x7C, its shift by 7, 0x45F, gives 0x5F, and
  // 0x45F >> 7 gives 0x08; 0xFFFFFFFF fills four groups and leaves four bits, 0x0F, for the fifth.
  const std::vector<Case> cases = {
      {.value = 0x22FFC, .bytes = {0x7C, 0x5F, 0x08, 0x00, 0x00}},
      {.value = 4, .bytes = {0x04, 0x00, 0x00, 0x00, 0x00}},
      {.value = 0xFFFFFFFF, .bytes = {0x7F, 0x7F, 0x7F, 0x7F, 0x0F}},
      {.value = 0, .bytes = {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Bytes out(5, 0xEE);
    EncodeSevenBitInt(c.value, out.data());
    EXPECT_EQ(out, c.bytes) << std::hex << c.value;
    EXPECT_EQ(DecodeSevenBitInt(c.bytes.data()), c.value);
  }
}

TEST(SevenBitIntTest, DecodeIgnoresBitsOutsideTheGroups) {
  // Bit 7 of each byte is dropped, and only the low four bits of the fifth byte fit in 32 bits, so
  // 0xF0 adds nothing.
  const Bytes allOnes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(DecodeSevenBitInt(allOnes.data()), 0xFFFFFFFFu);
  const Bytes highBitsOnly = {0x80, 0x80, 0x80, 0x80, 0xF0};
  EXPECT_EQ(DecodeSevenBitInt(highBitsOnly.data()), 0u);
}

TEST(TwoByteLengthTest, RoundTripsEveryFourteenBitBoundary) {
  for (std::uint32_t n : {0u, 1u, 127u, 128u, 4096u, 16383u}) {
    std::uint8_t out[2];
    EncodeTwoByteLength(n, out);
    EXPECT_LT(out[0], 0x80);
    EXPECT_LT(out[1], 0x80);
    EXPECT_EQ(DecodeTwoByteLength(out), n);
  }
}

TEST(PackDataTest, KnownPacking) {
  const Bytes raw = {0x80, 0x01, 0xFF, 0x7F, 0x00, 0x90, 0x10, 0x20};
  // Worked group: the high bits of the first seven raw bytes, 1 0 1 0 0 1 0, fill bits 6 to 0 of
  // 0x52, followed by their low seven bits; the eighth byte 0x20 opens a second group whose
  // high-bit byte is 0x00.
  const Bytes expected = {0x52, 0x00, 0x01, 0x7F, 0x7F, 0x00, 0x10, 0x10, 0x00, 0x20};
  Bytes out(expected.size() + 4, 0xEE);
  EXPECT_EQ(PackData(out.data(), raw.data(), 8), 10);
  out.resize(10);
  EXPECT_EQ(out, expected);
}

TEST(PackDataTest, PackedLengths) {
  struct Case {
    std::uint32_t raw;
    std::uint32_t packed;
  };
  // One high-bit byte per started group of seven raw bytes: 13 gives 13 + 2 = 15 and 4096 gives
  // 4096 + 586 = 4682.
  const Case cases[] = {
      {.raw = 0, .packed = 0},       {.raw = 1, .packed = 2},  {.raw = 6, .packed = 7},
      {.raw = 7, .packed = 8},       {.raw = 8, .packed = 10}, {.raw = 13, .packed = 15},
      {.raw = 4096, .packed = 4682},
  };
  for (const auto& [n, packed] : cases) {
    EXPECT_EQ(PackedLength(n), packed) << n;
    EXPECT_EQ(UnpackedLength(packed), n) << n;
    Bytes raw(n, 0xAB);
    Bytes out(packed + 1, 0xEE);
    EXPECT_EQ(PackData(out.data(), raw.data(), n), static_cast<std::int32_t>(packed));
    EXPECT_EQ(out[packed], 0xEE) << "wrote past the packed length for " << n;
  }
}

// Every length 0..64 and a full chunk: the packed bytes are 7-bit, unpacking
// gives back exactly the raw bytes, and neither side touches a byte beyond.
TEST(PackDataTest, RoundTripsEveryLength) {
  std::vector<std::uint32_t> lengths(65);
  std::iota(lengths.begin(), lengths.end(), 0u);
  lengths.push_back(4096);
  for (std::uint32_t n : lengths) {
    Bytes raw(n);
    for (std::uint32_t i = 0; i < n; ++i) raw[i] = static_cast<std::uint8_t>(i * 37 + 0x81);
    const std::uint32_t packed = PackedLength(n);
    Bytes wire(packed + 1, 0x55);
    ASSERT_EQ(PackData(wire.data(), raw.data(), n), static_cast<std::int32_t>(packed));
    for (std::uint32_t i = 0; i < packed; ++i) ASSERT_LT(wire[i], 0x80) << n << " at " << i;
    wire[packed] = 0xFF;  // a guard that unpacking must not read into
    Bytes back(n + 1, 0xEE);
    ASSERT_EQ(UnpackData(back.data(), wire.data(), packed), static_cast<std::int32_t>(n));
    EXPECT_EQ(back[n], 0xEE) << "wrote past the raw length for " << n;
    back.resize(n);
    EXPECT_EQ(back, raw) << n;
  }
}

// Bytes off a cable may have bit 7 set anywhere: each data byte keeps its
// low seven bits and takes bit 6 - j of its group's first byte, whatever the
// length and wherever the group lies.
TEST(UnpackDataTest, AnyWireBytesUnpackByTheGroupRule) {
  std::vector<std::uint32_t> lengths(40);
  std::iota(lengths.begin(), lengths.end(), 0u);
  lengths.push_back(PackedLength(4096));
  std::uint32_t state = 0x12345678;
  for (const std::uint32_t packed : lengths) {
    Bytes wire(packed);
    for (auto& byte : wire) {
      state = state * 1103515245u + 12345u;
      byte = static_cast<std::uint8_t>(state >> 24);
    }
    Bytes expected;
    // A final group holding only its high-bit byte yields nothing, so a packed length of 9 gives 7
    // bytes and a length of 2 gives 1.
    for (std::uint32_t start = 0; start < packed; start += 8) {
      for (std::uint32_t j = 0; j < 7 && start + 1 + j < packed; ++j) {
        const int high = (wire[start] >> (6 - j)) & 1;
        expected.push_back(static_cast<std::uint8_t>((wire[start + 1 + j] & 0x7F) | (high << 7)));
      }
    }
    Bytes out(expected.size() + 1, 0xEE);
    ASSERT_EQ(UnpackData(out.data(), wire.data(), packed),
              static_cast<std::int32_t>(expected.size()));
    EXPECT_EQ(out.back(), 0xEE) << packed;
    out.pop_back();
    EXPECT_EQ(out, expected) << packed;
  }
}

TEST(UnpackDataTest, HighBitByteWithBitSevenSetAddsNothing) {
  const Bytes wire = {0xC0, 0x11};  // bit 7 set, bit 6 set
  std::uint8_t out[1] = {};
  // Bit 6 of 0xC0 becomes bit 7 of the only data byte, 0x11 | 0x80 = 0x91; its own bit 7 plays no
  // part.
  EXPECT_EQ(UnpackData(out, wire.data(), 2), 1);
  EXPECT_EQ(out[0], 0x91);
}

TEST(UnpackDataTest, LoneHighBitByteYieldsNothing) {
  // The trailing 0x7F forms a group of one high-bit byte and no data, so out[7] keeps its 0xEE.
  const Bytes wire = {0x7F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x7F};
  Bytes out(8, 0xEE);
  EXPECT_EQ(UnpackData(out.data(), wire.data(), 9), 7);
  EXPECT_EQ(out[7], 0xEE);
}

}  // namespace
}  // namespace vessa::protocol
