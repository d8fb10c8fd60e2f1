// The string table's texts and the embedded images.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/update_plan.h"
#include "resources/firmware.h"
#include "resources/string_table.h"

namespace vessa::resources {
namespace {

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

TEST(FirmwareImages, AreReadInPlace) {
  EXPECT_EQ(FirmwareImage(136)->data(), FirmwareImage(136)->data());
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
