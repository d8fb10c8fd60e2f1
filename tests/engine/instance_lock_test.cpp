// Instance numbering with file locks, several "copies" in one process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/file_instance_lock.h"

namespace vessa::platform {
namespace {

// Gives each test its own lock folder under the system temp directory, named from the process id
// and the test's name, so concurrent runs of this binary and successive tests never see each
// other's lock files.
class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("vessa-lock-test-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clearing first removes whatever an earlier aborted run left, which would otherwise hold
    // names and shift the numbers the tests expect.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Each call stands for one running copy: a separate lock object over the same folder, so copies
  // compete for numbers as separate processes would.
  std::unique_ptr<FileInstanceLock> NewCopy() {
    return std::make_unique<FileInstanceLock>(folder_);
  }

  std::filesystem::path folder_;
};

TEST(InstanceName, FirstIsPlainOthersNumbered) {
  EXPECT_EQ(InstanceName(1), "ORVANE Rk5 System v2.00 Updater");
  EXPECT_EQ(InstanceName(2), "ORVANE Rk5 System v2.00 Updater (2)");
  EXPECT_EQ(InstanceName(20), "ORVANE Rk5 System v2.00 Updater (20)");
}

TEST(InstanceName, RefusalNamesTheHighestNumberInTheSingular) {
  EXPECT_EQ(RefusalText(), "It is forbidden to launch more than 20 instance of this application.");
}

TEST_F(InstanceLockTest, CopiesTakeTheLowestFreeNumber) {
  auto first = NewCopy();
  auto second = NewCopy();
  EXPECT_EQ(AcquireInstanceNumber(*first), 1);
  EXPECT_EQ(AcquireInstanceNumber(*second), 2);
  // Dropping the object frees number 1, and the next copy takes 1 rather than 3: numbers are
  // reused lowest first.
  first.reset();  // copy 1 ends
  auto third = NewCopy();
  EXPECT_EQ(AcquireInstanceNumber(*third), 1);
}

TEST_F(InstanceLockTest, TwentyFirstCopyGetsNone) {
  std::vector<std::unique_ptr<FileInstanceLock>> copies;
  // With kMaxInstances at 20, copies take 1 through 20 in order, and the next gets 0, meaning no
  // number.
  for (int n = 1; n <= kMaxInstances; ++n) {
    copies.push_back(NewCopy());
    ASSERT_EQ(AcquireInstanceNumber(*copies.back()), n);
  }
  auto extra = NewCopy();
  EXPECT_EQ(AcquireInstanceNumber(*extra), 0);
}

TEST_F(InstanceLockTest, NameHeldByAFolderIsSkipped) {
  // A folder under the first name blocks number 1 although no lock holds it.
  std::filesystem::create_directory(folder_ / InstanceName(1));
  auto copy = NewCopy();
  EXPECT_EQ(AcquireInstanceNumber(*copy), 2);
}

TEST_F(InstanceLockTest, LinkIsNotFollowed) {
  // The link points at a path that does not exist; taking number 2 and leaving that path absent
  // shows the link was neither followed nor used.
  std::filesystem::create_symlink(folder_ / "elsewhere", folder_ / InstanceName(1));
  auto copy = NewCopy();
  EXPECT_EQ(AcquireInstanceNumber(*copy), 2);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "elsewhere"));
}

}  // namespace
}  // namespace vessa::platform
