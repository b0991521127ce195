/*
 * Exercises the directory helpers inside a scratch temporary directory. It covers creation under
 * several umasks, reuse of existing directories, a trailing slash, the text of a failure, and a
 * table of what may already sit at a socket directory's name. The fixture sets umask 022 for each
 * test and restores the earlier mask afterwards, since the umask is process-wide.
 */
#include "base/PrivateDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "testsupport/TemporaryDirectory.h"

namespace lockvale {
namespace {

// Keeps only the permission and special bits; a failed stat gives 0, which matches no expected
// mode.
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
  // 0277 also takes the owner's write bit, so only the chmod after mkdir brings the created
  // directories to 0700.
  for (mode_t mask : {mode_t(0), mode_t(022), mode_t(077), mode_t(0277)}) {
    umask(mask);
    // Each mask gets its own top directory, so every pass creates all three levels afresh.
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
  // chmod after mkdir pins 0755 exactly, so the later check shows the mode was left alone.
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

  // The parent is a regular file, so mkdir of its child fails with ENOTDIR and nothing is created.
  Result<void> made = ensurePrivateDirectory(file + "/app");
  ASSERT_FALSE(made);
  EXPECT_NE(made.error().text.find(file + "/app"), std::string::npos) << made.error().text;
  EXPECT_NE(made.error().text.find(std::strerror(ENOTDIR)), std::string::npos) << made.error().text;
  EXPECT_FALSE(std::filesystem::exists(file + "/app"));
}

// What is at the name before the check, and whether the directory may be used.
struct SoleUserCase {
  const char* name;
  void (*prepare)(const std::string& path, const std::string& root);
  const char* refusal;  // nullptr: accepted
};

// An owner other than the test's own, used only by the case that calls chown.
constexpr uid_t kNobody = 65534;

void makeDirectory(const std::string& path, mode_t mode) {
  ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// Each case prepares the name and then expects either acceptance (a null refusal) or the exact
// tail of the error text. A sticky bit does not excuse open permissions. A symbolic link to the
// user's own private directory is refused, because lstat sees the link and not its target.
const SoleUserCase kSoleUserCases[] = {
    {"Missing", [](const std::string&, const std::string&) {}, nullptr},
    {"OwnAndPrivate", [](const std::string& path, const std::string&) { makeDirectory(path, 0700); }, nullptr},
    {"GroupCanList", [](const std::string& path, const std::string&) { makeDirectory(path, 0750); },
     "is open to other users (mode 0750)"},
    {"OthersCanEnter", [](const std::string& path, const std::string&) { makeDirectory(path, 0701); },
     "is open to other users (mode 0701)"},
    {"StickyAndOpen", [](const std::string& path, const std::string&) { makeDirectory(path, 01777); },
     "is open to other users (mode 1777)"},
    {"LinkToOwnPrivateDirectory",
     [](const std::string& path, const std::string& root) {
       makeDirectory(root + "/real", 0700);
       ASSERT_EQ(symlink((root + "/real").c_str(), path.c_str()), 0);
     },
     "is not a directory"},
    {"PlainFile", [](const std::string& path, const std::string&) { std::ofstream(path) << "x"; },
     "is not a directory"},
    {"AnotherUsersPrivateDirectory",
     [](const std::string& path, const std::string&) {
       makeDirectory(path, 0700);
       ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0) << std::strerror(errno);
     },
     "belongs to another user"},
};

TEST_F(PrivateDirectoryTest, SoleUserDirectoryIsMadeOrAcceptedOnlyWhenNobodyElseCanReachIt) {
  for (const SoleUserCase& c : kSoleUserCases) {
    // chown to another user needs root, so that case is skipped for other users.
    if (std::string(c.name) == "AnotherUsersPrivateDirectory" && geteuid() != 0) continue;  // needs chown
    const std::string path = root_ + "/" + c.name;
    c.prepare(path, root_);
    Result<void> made = ensureSoleUserDirectory(path, geteuid(), "socket directory");
    if (!c.refusal) {
      EXPECT_TRUE(made) << c.name << ": " << made.error().text;
      // An accepted directory, whether just created or already present, must end at 0700.
      EXPECT_EQ(permissions(path), 0700u) << c.name;
      continue;
    }
    ASSERT_FALSE(made) << c.name;
    // The whole text is compared: "The", the role, the path, then the refusal.
    EXPECT_EQ(made.error().text, "The socket directory " + path + " " + c.refusal) << c.name;
  }
}

}  // namespace
}  // namespace lockvale
