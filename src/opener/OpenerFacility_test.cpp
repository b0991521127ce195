#include "opener/OpenerFacility.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace lockvale::opener {
namespace {

namespace fs = std::filesystem;

// An address full of shell syntax: it must reach the launcher as one
// argument, byte for byte.
const std::string kAddress =
    "https://example.test/a b?q=\"x\"&y='z'$(touch pwned)`id`;|*\\n";

enum class StubKind {
  Exits,          // records its run, then exits with the given code
  KilledBySignal, // records its run, then kills itself with SIGKILL
  NotExecutable,  // a script without execute permission
  BadInterpreter, // executable, but exec fails: its interpreter is missing
};

struct Stub {
  std::string name;
  StubKind kind = StubKind::Exits;
  int exitCode = 0;
};

// What a stub saw when it ran.
struct StubRun {
  std::vector<std::string> arguments;
  bool stdioOnNullDevice = false;
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t session = 0;
};

// Fixture: a temporary directory of stub launchers that is the whole PATH.
// Each stub records its arguments (NUL-separated), whether its standard
// streams are the null device, and its /proc stat line, then writes a
// ".done" marker last.
class StubLaunchers : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lv-opener-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    if (const char* path = std::getenv("PATH")) savedPath_ = path;
    ::setenv("PATH", dir_.c_str(), 1);
  }

  void TearDown() override {
    if (savedPath_) ::setenv("PATH", savedPath_->c_str(), 1);
    fs::remove_all(dir_);
  }

  void install(const Stub& stub) {
    const fs::path file = dir_ / stub.name;
    std::ofstream script(file);
    if (stub.kind == StubKind::BadInterpreter) {
      script << "#!/nonexistent/interpreter\n";
    } else {
      const std::string base = (dir_ / stub.name).string();
      script << "#!/bin/sh\n"
             << "read -r stat < /proc/$$/stat\n"
             << "printf '%s\\n' \"$stat\" > '" << base << ".stat'\n"
             << "if [ /proc/self/fd/0 -ef /dev/null ] && [ /proc/self/fd/1 -ef /dev/null ] &&"
             << " [ /proc/self/fd/2 -ef /dev/null ]; then : > '" << base << ".stdio'; fi\n"
             << "printf '%s\\0' \"$@\" > '" << base << ".args'\n"
             << ": > '" << base << ".done'\n";
      if (stub.kind == StubKind::KilledBySignal) script << "kill -9 $$\n";
      script << "exit " << stub.exitCode << "\n";
    }
    script.close();
    fs::permissions(file,
                    stub.kind == StubKind::NotExecutable ? fs::perms(0644) : fs::perms(0755));
  }

  void installAll(const std::vector<Stub>& stubs) {
    for (const Stub& stub : stubs) install(stub);
  }

  bool ran(const std::string& name) const { return fs::exists(dir_ / (name + ".done")); }

  // Bounded wait for a detached stub, which runs on after the call returns.
  bool waitUntilRan(const std::string& name) const {
    for (int attempt = 0; attempt < 1000 && !ran(name); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ran(name);
  }

  StubRun runOf(const std::string& name) const {
    StubRun run;
    std::ifstream argsFile(dir_ / (name + ".args"), std::ios::binary);
    std::string argument;
    while (std::getline(argsFile, argument, '\0')) run.arguments.push_back(argument);
    run.stdioOnNullDevice = fs::exists(dir_ / (name + ".stdio"));
    std::ifstream statFile(dir_ / (name + ".stat"));
    std::string stat;
    std::getline(statFile, stat);
    run.pid = std::atoi(stat.c_str());
    // After "pid (comm)" come: state, parent pid, process group, session.
    std::istringstream rest(stat.substr(stat.rfind(')') + 1));
    std::string state;
    pid_t group = 0;
    rest >> state >> run.parent >> group >> run.session;
    return run;
  }

  fs::path dir_;
  std::optional<std::string> savedPath_;
};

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

const std::string kNoSuchFile = "No such file or directory";
const std::string kPermissionDenied = "Permission denied";

const std::vector<ListCase> kListCases = {
    {"XdgOpenFirstAndAlone",
     {{"xdg-open"}, {"gio"}, {"gnome-open"}, {"kde-open"}}, false, "xdg-open", "", ""},
    {"NonZeroExitFailsWaitedOnlyAndStopsTheList",
     {{"xdg-open", StubKind::Exits, 1}, {"gio"}}, false, "xdg-open",
     "Launcher xdg-open " + kAddress + " failed with exit status 1", ""},
    {"DeathBySignalFailsWaitedOnly",
     {{"xdg-open", StubKind::KilledBySignal}, {"gio"}}, false, "xdg-open",
     "Launcher xdg-open " + kAddress + " failed with signal 9", ""},
    {"GioGetsOpenAndTheAddress", {{"gio"}, {"gnome-open"}, {"kde-open"}}, false, "gio", "", ""},
    {"GnomeOpenAfterGio", {{"gnome-open"}, {"kde-open"}}, false, "gnome-open", "", ""},
    {"KdeOpenLast", {{"kde-open"}}, false, "kde-open", "", ""},
    {"NonExecutableLauncherSkipped",
     {{"xdg-open", StubKind::NotExecutable}, {"gio"}}, false, "gio", "", ""},
    {"ExecFailureSkipped",
     {{"xdg-open", StubKind::BadInterpreter}, {"gio"}}, false, "gio", "", ""},
    {"NoneInstalledGivesKdeOpensError", {}, false, "", kNoSuchFile, kNoSuchFile},
    // The error is the last launcher's, not the first one's.
    {"LastStartErrorWins",
     {{"xdg-open", StubKind::NotExecutable}}, false, "", kNoSuchFile, kNoSuchFile},
    {"LastLauncherNotExecutable",
     {{"kde-open", StubKind::NotExecutable}}, false, "", kPermissionDenied, kPermissionDenied},
    {"LastLauncherExecFails",
     {{"kde-open", StubKind::BadInterpreter}}, false, "", kNoSuchFile, kNoSuchFile},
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
    ::testing::Values(
        WithCase{"GioGetsOnlyTheAddress", {{"gio"}, {"xdg-open"}}, "gio", ""},
        WithCase{"ExitStatusNotLookedAt", {{"firefox", StubKind::Exits, 1}}, "firefox", ""},
        // No fallback to the launcher list.
        WithCase{"MissingProgramNoFallback", {{"xdg-open"}}, "firefox", kNoSuchFile},
        WithCase{"NotExecutable", {{"firefox", StubKind::NotExecutable}}, "firefox",
                 kPermissionDenied},
        WithCase{"ExecFailureReported", {{"firefox", StubKind::BadInterpreter}}, "firefox",
                 kNoSuchFile}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lockvale::opener
