/*
 * Exercises StagedFile in a real temporary folder: each test stages a target, writes into
 * stagingPath() as the engine would, then commits, discards or drops it and checks the target's
 * content and mode and that the folder holds nothing else. The tests cover refusing to overwrite
 * without confirmation, a symlinked staging file, bad targets and a moved staging.
 */
#include "downloads/StagedFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/TemporaryDirectory.h"

namespace lockvale::downloads {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t modeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

class StagedFileTest : public ::testing::Test {
 protected:
  testsupport::TemporaryDirectory folder;
  fs::path target = folder.path() / "vault-export.json";
};

TEST_F(StagedFileTest, StagesInAPrivateDirectoryAndCommitsOwnerOnly) {
  Result<StagedFile> staged = StagedFile::create(target.string());
  ASSERT_TRUE(staged) << staged.error().text;
  const fs::path staging = staged->stagingPath();
  EXPECT_EQ(staging.parent_path().parent_path(), folder.path())
      << "same folder, so the rename stays on one file system";
  EXPECT_EQ(modeOf(staging.parent_path()), 0700u);
  EXPECT_FALSE(fs::exists(target));

  ::umask(022);
  write(staging, "every password");
  ASSERT_TRUE(staged->commit(false));
  EXPECT_EQ(contentOf(target), "every password");
  EXPECT_EQ(modeOf(target), 0600u);
  EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"vault-export.json"}) << "the private directory is gone";
}

// The engine keeps its partial file beside the staging path, under that name
// plus ".wkdownload"; a chosen name of the longest length must leave room for it.
TEST_F(StagedFileTest, TheLongestNameLeavesRoomForTheEnginesPartialFile) {
  // 250 characters plus ".json" make 255, the usual limit for a single name; the staging file's
  // short fixed name keeps the partial file's name well under it.
  const fs::path longest = folder.path() / (std::string(250, 'a') + ".json");
  Result<StagedFile> staged = StagedFile::create(longest.string());
  ASSERT_TRUE(staged) << staged.error().text;
  std::ofstream partial(staged->stagingPath() + ".wkdownload", std::ios::binary);
  ASSERT_TRUE(partial.good()) << "the partial file cannot be made";
  partial << "every password";
  partial.close();
  fs::rename(staged->stagingPath() + ".wkdownload", staged->stagingPath());
  ASSERT_TRUE(staged->commit(false));
  EXPECT_EQ(contentOf(longest), "every password");
}

TEST_F(StagedFileTest, ReplacesAnExistingFileOnlyWhenConfirmed) {
  write(target, "the person's own text");
  {
    Result<StagedFile> staged = StagedFile::create(target.string());
    ASSERT_TRUE(staged);
    write(staged->stagingPath(), "new");
    // The existing target makes renameat2 with RENAME_NOREPLACE, or link on file systems without
    // it, fail with EEXIST, whose message contains "appeared".
    Result<void> committed = staged->commit(false);
    ASSERT_FALSE(committed);
    EXPECT_NE(committed.error().text.find("appeared"), std::string::npos) << committed.error().text;
    EXPECT_EQ(contentOf(target), "the person's own text");
  }
  Result<StagedFile> staged = StagedFile::create(target.string());
  ASSERT_TRUE(staged);
  write(staged->stagingPath(), "new");
  ASSERT_TRUE(staged->commit(true));
  EXPECT_EQ(contentOf(target), "new");
  EXPECT_EQ(modeOf(target), 0600u);
  EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"vault-export.json"});
}

TEST_F(StagedFileTest, DiscardingOrDroppingLeavesTheFolderAsItWas) {
  write(target, "the person's own text");
  {
    Result<StagedFile> staged = StagedFile::create(target.string());
    ASSERT_TRUE(staged);
    write(staged->stagingPath(), "half of it");
    // The extra file checks that discard() removes every entry in the private directory and not
    // only the staging file, without which rmdir would fail and leave the directory behind.
    write(staged->stagingPath() + ".wkdownload", "partial");
    staged->discard();
  }
  {
    Result<StagedFile> dropped = StagedFile::create(target.string());
    ASSERT_TRUE(dropped);
    write(dropped->stagingPath(), "half of it");
  }
  EXPECT_EQ(contentOf(target), "the person's own text");
  EXPECT_EQ(entries(folder.path()), std::vector<std::string>{"vault-export.json"});
}

TEST_F(StagedFileTest, NothingWrittenFailsAndLeavesNothing) {
  Result<StagedFile> staged = StagedFile::create(target.string());
  ASSERT_TRUE(staged);
  // With no file at stagingPath(), the open in sealing fails, so commit fails before any rename,
  // even with replace.
  EXPECT_FALSE(staged->commit(true));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(entries(folder.path()).empty());
}

TEST_F(StagedFileTest, ALinkPutInPlaceOfTheDataIsNotFollowed) {
  const fs::path secret = folder.path() / "secret";
  write(secret, "not to be published");
  ::chmod(secret.c_str(), 0644);
  Result<StagedFile> staged = StagedFile::create(target.string());
  ASSERT_TRUE(staged);
  fs::create_symlink(secret, staged->stagingPath());
  // O_NOFOLLOW makes opening the link fail, so the secret is neither set to 0600 nor moved onto
  // the target.
  EXPECT_FALSE(staged->commit(true));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(modeOf(secret), 0644u);
}

TEST_F(StagedFileTest, AFolderThatCannotBeWrittenFailsAtCreation) {
  EXPECT_FALSE(StagedFile::create((folder.path() / "missing" / "x.txt").string()));
  EXPECT_FALSE(StagedFile::create("relative/x.txt"));
  // In order: a folder that does not exist makes mkdtemp fail, while a relative path and a path
  // ending in a slash are rejected before anything is made.
  EXPECT_FALSE(StagedFile::create(folder.string() + "/"));
}

TEST_F(StagedFileTest, MovedStagingIsCommittedOnce) {
  Result<StagedFile> staged = StagedFile::create(target.string());
  ASSERT_TRUE(staged);
  StagedFile moved = std::move(*staged);
  write(moved.stagingPath(), "x");
  ASSERT_TRUE(moved.commit(false));
  // The second commit finds directory_ emptied by the first and fails without touching the target.
  EXPECT_FALSE(moved.commit(false));
  EXPECT_EQ(contentOf(target), "x");
}

}  // namespace
}  // namespace lockvale::downloads
