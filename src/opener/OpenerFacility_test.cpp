#include "opener/OpenerFacility.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "opener/StubLaunchers_test.h"

namespace lockvale::opener {
namespace {

using namespace test_support;

// An address full of shell syntax: it must reach the launcher as one
// argument, byte for byte.
const std::string kAddress = "https://example.test/a b?q=\"x\"&y='z'$(touch pwned)`id`;|*\\n";

std::vector<std::string> argumentsFor(const std::string& launcher) {
  if (launcher == "gio") return {"open", kAddress};
  return {kAddress};
}

// One situation on PATH, and what each list operation makes of it. Both
// operations start the same launcher; they differ only in whether its exit
// matters.
struct ListCase {
  const char* name;
  std::vector<Stub> stubs;
  bool underWsl;
  std::string launched;       // the stub that must run; empty: none
  std::string waitedError;    // openAndWait's error text; empty: success
  std::string detachedError;  // openDetached's error text; empty: success
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

const std::string kNoSuchFile = "No such file or directory (os error 2)";
const std::string kPermissionDenied = "Permission denied (os error 13)";

const std::vector<ListCase> kListCases = {
    {"XdgOpenFirstAndAlone", {{"xdg-open"}, {"gio"}, {"gnome-open"}, {"kde-open"}}, false, "xdg-open", "", ""},
    {"NonZeroExitFailsWaitedOnlyAndStopsTheList",
     {{"xdg-open", StubKind::Exits, 1}, {"gio"}},
     false,
     "xdg-open",
     "Launcher xdg-open " + kAddress + " failed with exit status 1",
     ""},
    {"DeathBySignalFailsWaitedOnly",
     {{"xdg-open", StubKind::KilledBySignal}, {"gio"}},
     false,
     "xdg-open",
     "Launcher xdg-open " + kAddress + " failed with signal 9",
     ""},
    {"GioGetsOpenAndTheAddress", {{"gio"}, {"gnome-open"}, {"kde-open"}}, false, "gio", "", ""},
    {"GnomeOpenAfterGio", {{"gnome-open"}, {"kde-open"}}, false, "gnome-open", "", ""},
    {"KdeOpenLast", {{"kde-open"}}, false, "kde-open", "", ""},
    {"NonExecutableLauncherSkipped", {{"xdg-open", StubKind::NotExecutable}, {"gio"}}, false, "gio", "", ""},
    {"ExecFailureSkipped", {{"xdg-open", StubKind::BadInterpreter}, {"gio"}}, false, "gio", "", ""},
    {"NoneInstalledGivesKdeOpensError", {}, false, "", kNoSuchFile, kNoSuchFile},
    // The error is the last launcher's, not the first one's.
    {"LastStartErrorWins", {{"xdg-open", StubKind::NotExecutable}}, false, "", kNoSuchFile, kNoSuchFile},
    {"LastLauncherNotExecutable",
     {{"kde-open", StubKind::NotExecutable}},
     false,
     "",
     kPermissionDenied,
     kPermissionDenied},
    {"LastLauncherExecFails", {{"kde-open", StubKind::BadInterpreter}}, false, "", kNoSuchFile, kNoSuchFile},
    {"WslviewFirstUnderWsl", {{"wslview"}, {"xdg-open"}}, true, "wslview", "", ""},
    {"WslviewNeverOutsideWsl", {{"wslview"}, {"xdg-open"}}, false, "xdg-open", "", ""},
    {"WslviewMissingUnderWsl", {{"xdg-open"}}, true, "xdg-open", "", ""},
};

class ListOperations : public StubLaunchers, public ::testing::WithParamInterface<ListCase> {
 protected:
  OpenerFacility facility() const {
    const bool underWsl = GetParam().underWsl;
    return OpenerFacility([underWsl] { return underWsl; });
  }

  // Exactly the expected stub ran, with the exact arguments and the
  // standard streams on the null device.
  void expectOnlyLaunched(const ListCase& c) {
    for (const Stub& stub : c.stubs) {
      if (stub.name == c.launched) continue;
      EXPECT_FALSE(ran(stub.name)) << stub.name << " must not run";
    }
    if (c.launched.empty()) return;
    const StubRun run = runOf(c.launched);
    EXPECT_EQ(run.arguments, argumentsFor(c.launched));
    EXPECT_TRUE(run.stdioOnNullDevice);
  }
};

TEST_P(ListOperations, OpenAndWait) {
  const ListCase& c = GetParam();
  installAll(c.stubs);
  const Result<void> result = facility().openAndWait(kAddress);
  if (c.waitedError.empty()) {
    EXPECT_TRUE(result.ok()) << result.error().text;
  } else {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text, c.waitedError);
  }
  // The launcher has ended by the time openAndWait returns.
  if (!c.launched.empty()) {
    EXPECT_TRUE(ran(c.launched));
  }
  expectOnlyLaunched(c);
}

TEST_P(ListOperations, OpenDetached) {
  const ListCase& c = GetParam();
  installAll(c.stubs);
  const Result<void> result = facility().openDetached(kAddress);
  if (c.detachedError.empty()) {
    EXPECT_TRUE(result.ok()) << result.error().text;
  } else {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text, c.detachedError);
  }
  if (!c.launched.empty()) {
    ASSERT_TRUE(waitUntilRan(c.launched));
  }
  expectOnlyLaunched(c);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListOperations, ::testing::ValuesIn(kListCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The detached launcher belongs to neither our children nor our session,
// and the intermediate process has been reaped by the time the call returns.
TEST_F(StubLaunchers, DetachedLauncherIsNoChildAndLeadsItsOwnSession) {
  install({"xdg-open"});
  const Result<void> result = OpenerFacility([] { return false; }).openDetached(kAddress);
  ASSERT_TRUE(result.ok()) << result.error().text;

  int status = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  ASSERT_TRUE(waitUntilRan("xdg-open"));
  const StubRun run = runOf("xdg-open");
  EXPECT_GT(run.pid, 0);
  EXPECT_NE(run.parent, ::getpid());
  EXPECT_EQ(run.session, run.pid);
  EXPECT_NE(run.session, ::getsid(0));
}

// openAndWait leaves no child behind either: the launcher has been waited for.
TEST_F(StubLaunchers, WaitedLauncherIsReaped) {
  install({"xdg-open", StubKind::Exits, 4});
  EXPECT_FALSE(OpenerFacility([] { return false; }).openAndWait(kAddress).ok());
  int status = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

struct WithCase {
  const char* name;
  std::vector<Stub> stubs;
  std::string program;
  std::string error;  // empty: success
};

void PrintTo(const WithCase& c, std::ostream* out) { *out << c.name; }

class OpenWith : public StubLaunchers, public ::testing::WithParamInterface<WithCase> {};

TEST_P(OpenWith, StartsOnlyTheNamedProgram) {
  const WithCase& c = GetParam();
  installAll(c.stubs);
  const Result<void> result = OpenerFacility([] { return false; }).openWith(kAddress, c.program);
  if (c.error.empty()) {
    ASSERT_TRUE(result.ok()) << result.error().text;
    ASSERT_TRUE(waitUntilRan(c.program));
    // The address is the only argument, even for gio.
    EXPECT_EQ(runOf(c.program).arguments, std::vector<std::string>{kAddress});
    EXPECT_TRUE(runOf(c.program).stdioOnNullDevice);
  } else {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text, c.error);
  }
  for (const Stub& stub : c.stubs) {
    if (stub.name != c.program) {
      EXPECT_FALSE(ran(stub.name)) << stub.name << " must not run";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenWith,
    ::testing::Values(WithCase{"GioGetsOnlyTheAddress", {{"gio"}, {"xdg-open"}}, "gio", ""},
                      WithCase{"ExitStatusNotLookedAt", {{"firefox", StubKind::Exits, 1}}, "firefox", ""},
                      // No fallback to the launcher list.
                      WithCase{"MissingProgramNoFallback", {{"xdg-open"}}, "firefox", kNoSuchFile},
                      WithCase{"NotExecutable", {{"firefox", StubKind::NotExecutable}}, "firefox", kPermissionDenied},
                      WithCase{"ExecFailureReported", {{"firefox", StubKind::BadInterpreter}}, "firefox", kNoSuchFile}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lockvale::opener
