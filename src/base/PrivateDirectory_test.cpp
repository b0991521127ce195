#include "base/PrivateDirectory.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "testsupport/TemporaryDirectory.h"

namespace lockvale {
namespace {

mode_t permissions(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

class PrivateDirectoryTest : public testing::Test {
 protected:
  void SetUp() override { savedUmask_ = umask(022); }
  void TearDown() override { umask(savedUmask_); }

  testsupport::TemporaryDirectory scratch_{"lv-webdata"};
  const std::string root_ = scratch_.string();
  mode_t savedUmask_ = 0;
};

TEST_F(PrivateDirectoryTest, CreatesEveryMissingParentPrivateWhateverTheUmask) {
  for (mode_t mask : {mode_t(0), mode_t(022), mode_t(077), mode_t(0277)}) {
    umask(mask);
    std::string top = root_ + "/mask" + std::to_string(mask);
    std::string target = top + "/share/app.lockvale.desktop";
    Result<void> made = ensurePrivateDirectory(target);
    ASSERT_TRUE(made) << made.error().text;
    EXPECT_TRUE(std::filesystem::is_directory(target));
    for (const std::string& created : {top, top + "/share", target}) {
      EXPECT_EQ(permissions(created), 0700u) << created << " under umask " << mask;
    }
  }
}

TEST_F(PrivateDirectoryTest, ExistingDirectoriesAreUsedAsTheyAre) {
  std::string existing = root_ + "/existing";
  ASSERT_EQ(mkdir(existing.c_str(), 0755), 0);
  ASSERT_EQ(chmod(existing.c_str(), 0755), 0);

  ASSERT_TRUE(ensurePrivateDirectory(existing));
  EXPECT_EQ(permissions(existing), 0755u);

  // Only the part that was missing is created, and only it is made private.
  std::string below = existing + "/app";
  ASSERT_TRUE(ensurePrivateDirectory(below));
  EXPECT_EQ(permissions(existing), 0755u);
  EXPECT_EQ(permissions(below), 0700u);
}

TEST_F(PrivateDirectoryTest, TrailingSlashIsAccepted) {
  std::string target = root_ + "/a/b/";
  ASSERT_TRUE(ensurePrivateDirectory(target));
  EXPECT_EQ(permissions(root_ + "/a/b"), 0700u);
}

TEST_F(PrivateDirectoryTest, FailureCarriesThePathAndTheSystemReason) {
  std::string file = root_ + "/plain-file";
  std::ofstream(file) << "not a directory";

  Result<void> made = ensurePrivateDirectory(file + "/app");
  ASSERT_FALSE(made);
  EXPECT_NE(made.error().text.find(file + "/app"), std::string::npos) << made.error().text;
  EXPECT_NE(made.error().text.find(std::strerror(ENOTDIR)), std::string::npos)
      << made.error().text;
  EXPECT_FALSE(std::filesystem::exists(file + "/app"));
}

}  // namespace
}  // namespace lockvale
