/*
 * Exercises the test helpers against the real process: directory naming, mode and link-safe
 * removal, restoring variables in nested scopes, the fake environment's answers, and log captures
 * made one after another in one process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/Log.h"
#include "testsupport/CapturedLog.h"
#include "testsupport/FakeEnvironment.h"
#include "testsupport/ScopedVariable.h"
#include "testsupport/TemporaryDirectory.h"

namespace lockvale::testsupport {
namespace {

namespace fs = std::filesystem;

// Maps an unset variable to nullopt, so an empty value and absence compare differently.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(TemporaryDirectory, IsPrivateAndGoneWithEverythingInItAfterwards) {
  fs::path kept;
  {
    TemporaryDirectory directory("lv-support");
    kept = directory.path();
    EXPECT_TRUE(fs::is_directory(kept));
    EXPECT_EQ(kept.filename().string().rfind("lv-support-", 0), 0u) << kept;
    // owner_all is mode 0700: read, write and search for the owner, nothing for group or others.
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms::owner_all);
    // A second directory with the same prefix gets a different random suffix; the temporary is
    // removed again at the end of this statement.
    EXPECT_NE(TemporaryDirectory("lv-support").path(), kept);

    fs::create_directories(kept / "a" / "b");
    std::ofstream(kept / "a" / "b" / "file") << "x";
    // The dangling link checks that removal copes with a link whose target does not exist.
    fs::create_symlink(kept / "missing", kept / "dangling");
  }
  // symlink_status does not follow links, so this confirms nothing at all remains at the path.
  EXPECT_FALSE(fs::exists(fs::symlink_status(kept))) << kept;
}

TEST(TemporaryDirectory, RemovalDoesNotFollowLinksOut) {
  TemporaryDirectory outer("lv-support");
  std::ofstream(outer.path() / "keep") << "keep";
  fs::path inner;
  {
    TemporaryDirectory directory("lv-support");
    inner = directory.path();
    // The link points at outer; removal that followed it would delete outer's keep file.
    fs::create_directory_symlink(outer.path(), inner / "out");
  }
  EXPECT_FALSE(fs::exists(inner));
  EXPECT_TRUE(fs::exists(outer.path() / "keep"));
}

TEST(ScopedVariable, PutsBackTheValueOrTheAbsenceItFound) {
  const char* name = "LV_TEST_SUPPORT_VARIABLE";
  ::unsetenv(name);
  {
    ScopedVariable set(name, "one");
    EXPECT_EQ(variable(name), "one");
    {
      ScopedVariable cleared(name, std::nullopt);
      EXPECT_EQ(variable(name), std::nullopt);
      // An empty string sets the variable to an empty value, unlike std::nullopt, which unsets it.
      ScopedVariable empty(name, "");
      EXPECT_EQ(variable(name), "");
    }
    // Destruction runs in reverse order: empty puts back the absence it found, then cleared puts
    // back "one".
    EXPECT_EQ(variable(name), "one");
  }
  EXPECT_EQ(variable(name), std::nullopt);
}

TEST(FakeEnvironment, AnswersFromItsTableOnly) {
  const Environment environment = fakeEnvironment({{"HOME", "/home/u"}, {"EMPTY", ""}}, "/db/home");
  EXPECT_EQ(environment.variable("HOME"), "/home/u");
  EXPECT_EQ(environment.variable("EMPTY"), "");
  EXPECT_EQ(environment.variable("PATH"), std::nullopt);
  EXPECT_EQ(environment.userDatabaseHome(), "/db/home");
  EXPECT_EQ(fakeEnvironment({}).userDatabaseHome(), "");
}

// GLib takes one log writer per process for good; captures must still come
// and go test after test when a test program runs whole in one process.
TEST(CapturedLog, CapturesOneAfterAnotherInOneProcessEachSeeOnlyTheirOwn) {
  // Each iteration makes a fresh capture after the previous one is destroyed, so the
  // once-installed writer must serve both.
  for (const std::string message : {"first capture", "second capture"}) {
    CapturedLog log;
    logWarning(message);
    // The thread is joined before the checks, so its debug line is already stored and a zero wait
    // bound is enough.
    std::thread([] { logDebug("from another thread"); }).join();
    EXPECT_EQ(log.messages(G_LOG_LEVEL_WARNING), std::vector<std::string>{message});
    EXPECT_TRUE(log.waitForMessage(G_LOG_LEVEL_DEBUG, "another thread", std::chrono::milliseconds(0)));
  }
  // Another domain's message is not the program's.
  CapturedLog log;
  // A different domain fails the writer's domain check, so the line goes to GLib's default writer
  // instead.
  g_log_structured("other-domain", G_LOG_LEVEL_DEBUG, "MESSAGE", "not ours");
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace lockvale::testsupport
