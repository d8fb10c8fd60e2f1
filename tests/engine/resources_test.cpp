// The string table's texts and the embedded images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/update_plan.h"
#include "resources/firmware.h"
#include "resources/string_table.h"

namespace vessa::resources {
namespace {

constexpr int kImageIds[] = {129, 133, 136, 139, 142};

TEST(StringTable, HoldsEveryTextExactly) {
  struct Entry {
    int id;
    const char* text;
  };
  const Entry expected[] = {
      {.id = 101, .text = "About ORVANE Vessa Series Updater(&A)..."},
      {.id = 102, .text = "Time out error(1)"},
      {.id = 103, .text = "Time out error(2)"},
      {.id = 104, .text = "Time out error(3)"},
      {.id = 105, .text = "Illegal device connected."},
      {.id = 106, .text = "Please use the firmware update mode."},
      {.id = 107, .text = "Transfer error occurred."},
      {.id = 108, .text = "Version update completed."},
      {.id = 109, .text = "In Progress."},
      {.id = 110, .text = "Can't open MIDI In device."},
      {.id = 111, .text = "Error"},
      {.id = 113, .text = "Can't open MIDI Out device."},
      {.id = 114, .text = "Erasing Flash memory."},
      {.id = 115, .text = "Data transmit  %d / %d "},
  };
  for (const auto& [id, text] : expected) EXPECT_EQ(LoadString(id), text) << id;
  EXPECT_EQ(LoadString(112), "");
}

TEST(StringTable, FormatsNumbersInOrder) {
  EXPECT_EQ(FormatString(LoadString(kIdsDataTransmit), {499712, 501408}),
            "Data transmit  499712 / 501408 ");
  EXPECT_EQ(FormatString("%d/%d", {4, 10}), "4/10");
  EXPECT_EQ(FormatString("0/%d", {10}), "0/10");
}

TEST(FirmwareImages, HaveThePlanSizesAndTags) {
  struct Image {
    int id;
    std::size_t size;
  };
  const Image sizes[] = {{.id = 142, .size = 143360},
                         {.id = 133, .size = 118784},
                         {.id = 129, .size = 501408},
                         {.id = 139, .size = 4096},
                         {.id = 136, .size = 6946816}};
  for (const auto& [id, size] : sizes) {
    const auto image = FirmwareImage(id);
    ASSERT_TRUE(image.has_value()) << id;
    EXPECT_EQ(image->size(), size) << id;
  }
  const std::uint8_t tag[] = {0x31, 0x2E, 0x30, 0x30};
  for (int id : {142, 133}) {
    const auto image = *FirmwareImage(id);
    EXPECT_TRUE(std::equal(image.end() - 4, image.end(), tag)) << id;
  }
  EXPECT_FALSE(FirmwareImage(130).has_value());
}

#if defined(__linux__)
// One line of /proc/self/maps: an address range and what is mapped there.
struct Mapping {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
  std::string permissions;
  std::string path;
};

std::vector<Mapping> ProcessMappings() {
  std::vector<Mapping> mappings;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    Mapping mapping;
    char permissions[5] = {};
    int pathAt = 0;
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %4s %*x %*x:%*x %*u %n",
                    &mapping.begin, &mapping.end, permissions, &pathAt) < 3) {
      continue;
    }
    mapping.permissions = permissions;
    if (pathAt > 0) mapping.path = line.substr(static_cast<std::size_t>(pathAt));
    mappings.push_back(std::move(mapping));
  }
  return mappings;
}
#endif

// Every byte of each image lies in the executable file's own mappings, none
// of them writable: the bytes are read where the loader put them, never
// copied to the heap or into memory the program could change.
TEST(FirmwareImages, AreReadInPlace) {
#if defined(__linux__)
  std::vector<std::pair<int, std::span<const std::uint8_t>>> images;
  for (const int id : kImageIds) {
    const auto image = FirmwareImage(id);
    ASSERT_TRUE(image.has_value() && !image->empty()) << id;
    images.emplace_back(id, *image);
  }
  // Read once the images are in hand, so that the mappings show wherever
  // they are, even memory found for them just now.
  const std::vector<Mapping> mappings = ProcessMappings();
  const std::string executable = std::filesystem::read_symlink("/proc/self/exe").string();
  for (const auto& [id, image] : images) {
    const auto first = reinterpret_cast<std::uintptr_t>(image.data());
    const std::uintptr_t end = first + image.size();
    // The image may span neighbouring mappings; each must qualify.
    for (std::uintptr_t at = first; at < end;) {
      const auto mapping = std::find_if(mappings.begin(), mappings.end(), [at](const Mapping& m) {
        return m.begin <= at && at < m.end;
      });
      ASSERT_TRUE(mapping != mappings.end())
          << "image " << id << ": byte " << at - first << " lies in no mapping";
      EXPECT_EQ(mapping->path, executable) << "image " << id << ": byte " << at - first;
      EXPECT_EQ(mapping->permissions.find('w'), std::string::npos)
          << "image " << id << " is writable: " << mapping->permissions;
      at = mapping->end;
    }
  }
#else
  GTEST_SKIP() << "the process's mappings are read from /proc/self/maps, which only Linux has";
#endif
}

// Paging an image out gives memory back, never bytes: every image, its
// neighbours included, reads the same afterwards, whether whole images or
// pieces that start and end inside a page were paged out.
TEST(FirmwareImages, ReadTheSameAfterBeingPagedOut) {
  std::vector<std::vector<std::uint8_t>> before;
  for (const int id : kImageIds) {
    before.emplace_back(FirmwareImage(id)->begin(), FirmwareImage(id)->end());
  }
  const auto big = *FirmwareImage(136);
  PageOut(big.subspan(1, 3 * 4096 + 5));
  PageOut(big.subspan(big.size() - 4097));
  for (const int id : kImageIds) PageOut(*FirmwareImage(id));
  for (std::size_t i = 0; i < std::size(kImageIds); ++i) {
    const auto image = *FirmwareImage(kImageIds[i]);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), before[i].begin(), before[i].end()))
        << kImageIds[i];
  }
}

TEST(FirmwareImages, FitTheRegionsErasedForThem) {
  for (const auto& write : engine::UpdatePlan) {
    if (write.kind != engine::kPlanWrite) continue;
    const auto image = FirmwareImage(write.imageId);
    const std::size_t sent = write.length == 0 ? image->size() : write.length;
    EXPECT_LE(sent, image->size());
    bool erased = false;
    for (const auto& erase : engine::UpdatePlan) {
      erased |= erase.kind == engine::kPlanErase && erase.flashAddress == write.flashAddress &&
                sent <= erase.length;
    }
    EXPECT_TRUE(erased) << write.imageId;
  }
}

}  // namespace
}  // namespace vessa::resources
