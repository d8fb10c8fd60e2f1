#pragma once
// What the fuzz targets share: a property check that stops the run, and the
// cutting of one input into the pieces a target feeds to the code under test.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

// Aborts with the property's text, so that libFuzzer keeps the input as a
// crash artifact and the log says which property broke.
#define VESSA_FUZZ_REQUIRE(property)                                                       \
  do {                                                                                     \
    if (!(property)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #property); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (false)

namespace vessa::fuzz {

// Cuts `data` after every `delimiter`, which stays with the piece before it;
// a rest without one is the last piece.
inline std::vector<std::span<const std::uint8_t>> CutAfter(std::span<const std::uint8_t> data,
                                                           std::uint8_t delimiter) {
  std::vector<std::span<const std::uint8_t>> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] != delimiter) continue;
    pieces.push_back(data.subspan(start, i + 1 - start));
    start = i + 1;
  }
  if (start < data.size()) pieces.push_back(data.subspan(start));
  return pieces;
}

// An argument vector: NUL separates the arguments, as no argument holds one.
inline std::vector<std::string> CutArguments(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  if (size == 0) return args;
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  args.push_back(std::move(current));
  return args;
}

}  // namespace vessa::fuzz
