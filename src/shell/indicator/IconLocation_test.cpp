/*
 * Tests the icon location rules in two layers: pure path and name choices checked against expected
 * strings, and disk behaviour in a scratch directory with the umask cleared. The disk tests
 * prepare each kind of directory, then plant links, foreign-owned directories or stale files. They
 * check that preparing or writing refuses or truncates as required, and that each error names the
 * path involved. The last group checks identifier formatting, and that the counter hands out each
 * value once, also under concurrent use.
 */
#include "shell/indicator/IconLocation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "testsupport/TemporaryDirectory.h"

namespace lockvale::shell {

namespace {

TEST(IconDirectoryChoice, UsesTheRuntimeDirectoryOnlyWhenItIsAbsolute) {
  struct Case {
    const char* name;
    std::optional<std::string_view> runtimeDir;
    std::string_view tempDir;
    IconDirectory expected;
  };
  // Every case passes uid 1000, so each fallback path ends in "-1000". The trailing-slash and
  // "/var/tmp/" cases show that joinPath does not double the slash.
  const Case cases[] = {
      {"absolute", "/run/user/1000", "/tmp", {"/run/user/1000/lockvale-tray", false}},
      {"absolute, trailing slash", "/run/user/1000/", "/tmp", {"/run/user/1000/lockvale-tray", false}},
      {"root directory", "/", "/tmp", {"/lockvale-tray", false}},
      {"relative", "run/user/1000", "/tmp", {"/tmp/lockvale-tray-1000", true}},
      {"dot-relative", "./run", "/var/tmp/", {"/var/tmp/lockvale-tray-1000", true}},
      {"empty", "", "/tmp", {"/tmp/lockvale-tray-1000", true}},
      {"unset", std::nullopt, "/tmp", {"/tmp/lockvale-tray-1000", true}},
  };
  for (const Case& c : cases) {
    IconDirectory chosen = chooseIconDirectory(c.runtimeDir, c.tempDir, 1000);
    EXPECT_EQ(chosen.path, c.expected.path) << c.name;
    EXPECT_EQ(chosen.sharedTempFallback, c.expected.sharedTempFallback) << c.name;
  }
}

TEST(IconDirectoryChoice, FallbackNameDependsOnTheUser) {
  EXPECT_EQ(chooseIconDirectory(std::nullopt, "/tmp", 0).path, "/tmp/lockvale-tray-0");
  EXPECT_EQ(chooseIconDirectory(std::nullopt, "/tmp", 4242).path, "/tmp/lockvale-tray-4242");
}

TEST(IconFileName, IsPrefixIdentifierAndGenerationZero) {
  EXPECT_EQ(iconFileName("812-1"), "lockvale-tray-812-1-0.png");
  EXPECT_EQ(iconFilePath(IconDirectory{"/run/user/5/lockvale-tray", false}, "812-1"),
            "/run/user/5/lockvale-tray/lockvale-tray-812-1-0.png");
}

TEST(IconFileName, ChangedIconsCountTheirGeneration) {
  const IconDirectory directory{"/run/user/5/lockvale-tray", false};
  EXPECT_EQ(iconFilePathAt(directory, "812-2", 0), iconFilePath(directory, "812-2"));
  EXPECT_EQ(iconFilePathAt(directory, "812-2", 3), "/run/user/5/lockvale-tray/lockvale-tray-812-2-3.png");
}

// A scratch directory standing in for XDG_RUNTIME_DIR or the temp directory,
// with the umask cleared so the modes the code asks for are observable.
class IconLocationOnDisk : public ::testing::Test {
 protected:
  // Clearing the umask makes the requested 0777, 0666 and 0700 appear unchanged on disk; TearDown
  // restores it for later tests.
  void SetUp() override { savedUmask_ = umask(0); }
  void TearDown() override { umask(savedUmask_); }

  static mode_t modeOf(const std::string& path) {
    struct stat info {};
    // lstat, not stat, so a symbolic link reports its own mode rather than its target's.
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }
  static std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }
  static void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // The fallback is chosen inside the scratch directory for the effective user, so its name ends
  // in "lockvale-tray-" plus that uid.
  IconDirectory fallback() const { return chooseIconDirectory(std::nullopt, root_, geteuid()); }

  testsupport::TemporaryDirectory scratch_{"lv-tray-test"};
  const std::string root_ = scratch_.string();
  mode_t savedUmask_ = 0;
  // Contains zero bytes, so the contents checks compare against a six-character string built with
  // an explicit length.
  const std::vector<std::uint8_t> bytes_{'P', 'N', 'G', 0, 1, 2};
};

TEST_F(IconLocationOnDisk, RuntimeSubdirectoryIsCreatedWithParentsOpenToTheUmask) {
  std::string runtime = root_ + "/run/user/77";  // parents do not exist yet
  // The temp directory "/unused" is never touched, because an absolute runtime directory wins.
  IconDirectory directory = chooseIconDirectory(runtime, "/unused", geteuid());

  Result<void> prepared = prepareIconDirectory(directory, geteuid());
  ASSERT_TRUE(prepared.ok()) << prepared.error().text;
  // With the umask at 0 the full 0777 shows, so no narrower mode is forced on the runtime
  // subdirectory.
  EXPECT_EQ(modeOf(directory.path), mode_t{0777});
  // Preparing again (a second tray icon, a second instance) is fine.
  EXPECT_TRUE(prepareIconDirectory(directory, geteuid()).ok());

  std::string path = iconFilePath(directory, "1-1");
  ASSERT_TRUE(writeIconFile(path, bytes_).ok());
  EXPECT_EQ(modeOf(path), mode_t{0666});
  EXPECT_EQ(contentsOf(path), std::string("PNG\0\1\2", 6));
}

TEST_F(IconLocationOnDisk, RuntimeSubdirectoryThatCannotBeCreatedIsAnError) {
  // A regular file where the runtime directory should be makes creating the subdirectory beneath
  // it fail.
  writeText(root_ + "/file", "x");
  IconDirectory directory = chooseIconDirectory(root_ + "/file", "/unused", geteuid());
  Result<void> prepared = prepareIconDirectory(directory, geteuid());
  ASSERT_FALSE(prepared.ok());
  EXPECT_NE(prepared.error().text.find(directory.path), std::string::npos) << prepared.error().text;
}

TEST_F(IconLocationOnDisk, FallbackDirectoryIsCreatedPrivate) {
  IconDirectory directory = fallback();
  Result<void> prepared = prepareIconDirectory(directory, geteuid());
  ASSERT_TRUE(prepared.ok()) << prepared.error().text;
  // The fallback is 0700 even with the umask cleared, so its privacy does not depend on the umask.
  EXPECT_EQ(modeOf(directory.path), mode_t{0700});
  EXPECT_TRUE(prepareIconDirectory(directory, geteuid()).ok()) << "existing own directory";
}

TEST_F(IconLocationOnDisk, FallbackRefusesWhatIsNotTheUsersOwnRealDirectory) {
  struct Case {
    const char* name;
    void (*plant)(const std::string& path, const std::string& root);
    // This is the uid prepareIconDirectory is told owns the icons. The first case passes a uid
    // that the freshly made directory cannot have.
    uid_t (*owner)();
  };
  const Case cases[] = {
      {"directory of another user",
       [](const std::string& path, const std::string&) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); },
       [] { return geteuid() + 1; }},
      {"symbolic link to the user's own directory",
       [](const std::string& path, const std::string& root) {
         ASSERT_EQ(mkdir((root + "/elsewhere").c_str(), 0700), 0);
         // The link points at a real directory of the user's, so only the link check can reject
         // it.
         ASSERT_EQ(symlink((root + "/elsewhere").c_str(), path.c_str()), 0);
       },
       [] { return geteuid(); }},
      {"dangling symbolic link",
       [](const std::string& path, const std::string& root) {
         ASSERT_EQ(symlink((root + "/nowhere").c_str(), path.c_str()), 0);
       },
       [] { return geteuid(); }},
      {"regular file", [](const std::string& path, const std::string&) { writeText(path, "x"); },
       [] { return geteuid(); }},
  };
  // All cases plant at the same fallback path, so each is cleared with remove_all before the next.
  // remove_all deletes a link itself, not what it points to.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IconDirectory directory = fallback();
    c.plant(directory.path, root_);
    Result<void> prepared = prepareIconDirectory(directory, c.owner());
    EXPECT_FALSE(prepared.ok());
    if (!prepared.ok()) {
      EXPECT_NE(prepared.error().text.find(directory.path), std::string::npos) << prepared.error().text;
    }
    std::filesystem::remove_all(directory.path);
    std::filesystem::remove_all(root_ + "/elsewhere");
  }
}

TEST_F(IconLocationOnDisk, IconFileRefusesASymbolicLinkAndLeavesItsTargetAlone) {
  // Both kinds of directory are tested, since the refusal of a link at the icon's name applies in
  // either.
  for (const IconDirectory& directory : {fallback(), chooseIconDirectory(root_ + "/run", "/unused", geteuid())}) {
    SCOPED_TRACE(directory.path);
    ASSERT_TRUE(prepareIconDirectory(directory, geteuid()).ok());
    std::string victim = root_ + "/victim";
    writeText(victim, "precious");
    std::string path = iconFilePath(directory, "9-1");
    // The icon's name is made a link to a file of the user's, the case the O_NOFOLLOW open
    // refuses.
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);

    Result<void> written = writeIconFile(path, bytes_);
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().text.find(path), std::string::npos) << written.error().text;
    // The target keeps its contents, so nothing was truncated through the link.
    EXPECT_EQ(contentsOf(victim), "precious");
  }
}

TEST_F(IconLocationOnDisk, IconFileIsTruncatedWhenRewritten) {
  for (const IconDirectory& directory : {fallback(), chooseIconDirectory(root_ + "/run", "/unused", geteuid())}) {
    SCOPED_TRACE(directory.path);
    ASSERT_TRUE(prepareIconDirectory(directory, geteuid()).ok());
    std::string path = iconFilePath(directory, "3-1");
    // A longer file already exists, so a write without truncation would leave trailing 'x's after
    // the six new bytes.
    writeText(path, std::string(100, 'x'));
    ASSERT_TRUE(writeIconFile(path, bytes_).ok());
    EXPECT_EQ(contentsOf(path), std::string("PNG\0\1\2", 6));
  }
}

TEST_F(IconLocationOnDisk, IconFileInAMissingDirectoryIsAnError) {
  // open with O_CREAT makes the file but not its directory, so writing into a directory that was
  // never prepared fails.
  IconDirectory directory = fallback();  // never prepared
  std::string path = iconFilePath(directory, "4-1");
  Result<void> written = writeIconFile(path, bytes_);
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.error().text.find(path), std::string::npos) << written.error().text;
}

}  // namespace

// --- Tray identifiers ---

namespace {

TEST(TrayIdentifier, FormatsProcessIdHyphenSequence) {
  EXPECT_EQ(formatTrayIdentifier(4321, 1), "4321-1");
  EXPECT_EQ(formatTrayIdentifier(7, 12), "7-12");
}

TEST(TrayIdentifier, FreshCounterStartsAtOneAndCountsUp) {
  TrayIdentifierCounter counter;
  EXPECT_EQ(counter.take(), 1u);
  EXPECT_EQ(counter.take(), 2u);
  EXPECT_EQ(counter.take(), 3u);
}

// Four threads take 500 values each. Each thread appends only to its own vector, and all are
// joined before the results are read.
TEST(TrayIdentifier, CounterHandsOutEachValueOnceAcrossThreads) {
  TrayIdentifierCounter counter;
  constexpr int kThreads = 4;
  constexpr int kPerThread = 500;
  std::vector<std::vector<std::uint64_t>> taken(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&counter, &mine = taken[t]] {
      for (int i = 0; i < kPerThread; ++i) mine.push_back(counter.take());
    });
  }
  for (auto& thread : threads) thread.join();

  std::set<std::uint64_t> all;
  for (const auto& mine : taken) all.insert(mine.begin(), mine.end());
  // Unique and gap-free: exactly 1 .. kThreads*kPerThread.
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
  EXPECT_EQ(*all.begin(), 1u);
  EXPECT_EQ(*all.rbegin(), static_cast<std::uint64_t>(kThreads * kPerThread));
}

TEST(TrayIdentifier, ProcessIdentifiersCarryThisProcessIdAndAdvanceByOne) {
  // Earlier calls in this binary may already have advanced the process-wide counter. So only the
  // prefix, a sequence of at least 1 and a step of one are checked.
  std::string prefix = std::to_string(getpid()) + "-";
  std::string first = nextTrayIdentifier();
  std::string second = nextTrayIdentifier();
  // rfind from position 0 returning 0 is a starts-with check.
  ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
  ASSERT_EQ(second.rfind(prefix, 0), 0u) << second;
  std::uint64_t firstSequence = std::stoull(first.substr(prefix.size()));
  std::uint64_t secondSequence = std::stoull(second.substr(prefix.size()));
  EXPECT_GE(firstSequence, 1u);
  EXPECT_EQ(secondSequence, firstSequence + 1);
}

}  // namespace

}  // namespace lockvale::shell
