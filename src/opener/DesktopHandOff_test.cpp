#include "opener/DesktopHandOff.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "opener/ProcessStart.h"
#include "opener/StubLaunchers_test.h"
#include "testsupport/CapturedLog.h"

namespace lockvale::opener {
namespace {

namespace fs = std::filesystem;
using test_support::StubKind;
using test_support::StubLaunchers;
using testsupport::CapturedLog;

// A bounded wait (10 s) for something that other threads and processes do.
template <typename Condition>
bool eventually(Condition condition) {
  for (int attempt = 0; attempt < 1000 && !condition(); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// The caller gets control back while the launcher is still running: a hung
// launcher cannot freeze the GUI thread that refused the navigation.
TEST_F(StubLaunchers, HandOffReturnsWhileTheLauncherRuns) {
  install({"xdg-open", StubKind::WaitsForRelease});
  install({"gio"});

  EXPECT_EQ(handOffToDesktop("https://elsewhere.test/a?b=c", true), HandOffAdmission::Queued);
  // The stub only ends after release(), which comes after the call returned.
  EXPECT_FALSE(finished("xdg-open"));

  ASSERT_TRUE(waitUntilRan("xdg-open"));
  EXPECT_EQ(runOf("xdg-open").arguments, std::vector<std::string>{"https://elsewhere.test/a?b=c"});
  EXPECT_TRUE(runOf("xdg-open").stdioOnNullDevice);
  release("xdg-open");
  ASSERT_TRUE(waitUntilFinished("xdg-open"));
  EXPECT_FALSE(ran("gio"));
}

// A failing launch reaches no caller, and every hand-off launches again.
TEST_F(StubLaunchers, EveryHandOffLaunchesDespiteEarlierFailures) {
  install({"xdg-open", StubKind::Exits, 1});
  for (const std::string address : {"https://elsewhere.test/first", "mailto:a@elsewhere.test"}) {
    forget("xdg-open");
    (void)handOffToDesktop(address, false);
    ASSERT_TRUE(waitUntilRan("xdg-open")) << address;
    EXPECT_EQ(runOf("xdg-open").arguments, std::vector<std::string>{address});
  }
}

// Launchers that record each run as a line "pid address" and behave as the
// address says: ".../hang" waits until released (bounded), ".../fail" exits
// with status 3.
class RecordingLaunchers : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream script(dir_ / "launch");
    script << "#!/bin/sh\n"
           << "echo \"$$ $1\" >> '" << (dir_ / "runs").string() << "'\n"
           << "case \"$1\" in\n"
           << "  */hang) i=0; while [ $i -lt 1500 ] && [ ! -e '" << (dir_ / "release").string()
           << "' ]; do /bin/sleep 0.02; i=$((i+1)); done ;;\n"
           << "  */fail) exit 3 ;;\n"
           << "esac\n"
           << "exit 0\n";
    script.close();
    fs::permissions(dir_ / "launch", fs::perms(0755));
  }

  HandOffScheduler::LauncherListFor oneLauncher() const {
    const std::string program = (dir_ / "launch").string();
    return [program](const std::string& address) { return std::vector<Launcher>{{program, {address}}}; };
  }

  // The pid of each run, by address.
  std::vector<std::pair<pid_t, std::string>> runs() const {
    std::vector<std::pair<pid_t, std::string>> found;
    std::ifstream file(dir_ / "runs");
    pid_t pid = 0;
    std::string address;
    while (file >> pid >> address) found.emplace_back(pid, address);
    return found;
  }
  std::optional<pid_t> pidOf(const std::string& address) const {
    for (const auto& [pid, ran] : runs()) {
      if (ran == address) return pid;
    }
    return std::nullopt;
  }
  bool waitUntilRan(const std::string& address) const {
    return eventually([&] { return pidOf(address).has_value(); });
  }
  void release() const { std::ofstream(dir_ / "release"); }

  // Gone from the process table: neither running nor a zombie.
  static bool reaped(pid_t pid) { return !fs::exists("/proc/" + std::to_string(pid)); }

  testsupport::TemporaryDirectory scratch_{"lv-handoff"};
  const fs::path dir_ = scratch_.path();
};

// A launcher that does not return (a browser run in the foreground) holds
// back neither the next link nor anything else; once it ends it is reaped.
TEST_F(RecordingLaunchers, ASlowLauncherDoesNotHoldBackTheNextAndIsReaped) {
  HandOffWorker worker(oneLauncher(), realLauncherProcesses());
  ASSERT_EQ(worker.handOff("https://e.test/hang", true), HandOffAdmission::Queued);
  ASSERT_TRUE(waitUntilRan("https://e.test/hang"));
  ASSERT_EQ(worker.handOff("https://e.test/next", true), HandOffAdmission::Queued);
  ASSERT_TRUE(waitUntilRan("https://e.test/next"));
  const pid_t hanging = *pidOf("https://e.test/hang");
  EXPECT_FALSE(reaped(hanging)) << "the first launcher was still running";

  const pid_t next = *pidOf("https://e.test/next");
  EXPECT_TRUE(eventually([&] { return reaped(next); }));
  release();
  EXPECT_TRUE(eventually([&] { return reaped(hanging); })) << "a zombie was left";
}

// A failed launcher is a warning naming it and its status, whether it fails
// at once or long after it counted as started.
TEST_F(RecordingLaunchers, EveryLauncherFailureIsLogged) {
  CapturedLog log;
  HandOffWorker worker(oneLauncher(), realLauncherProcesses());
  ASSERT_EQ(worker.handOff("https://e.test/fail", true), HandOffAdmission::Queued);
  EXPECT_TRUE(log.waitForMessage(G_LOG_LEVEL_WARNING, "https://e.test/fail` failed with exit status 3"));

  // A launcher that keeps running past the grace period, then fails.
  LauncherProcesses lateFailure = realLauncherProcesses();
  lateFailure.wait = [](pid_t child) {
    Result<int> status = waitForChild(child);
    return status ? Result<int>(3 << 8) : status;  // as if it had exited with 3
  };
  HandOffWorker slowWorker(oneLauncher(), lateFailure);
  ASSERT_EQ(slowWorker.handOff("https://e.test/hang", true), HandOffAdmission::Queued);
  EXPECT_TRUE(log.waitForMessage(G_LOG_LEVEL_DEBUG, "https://e.test/hang` still runs after 1.5 s"));
  release();
  EXPECT_TRUE(log.waitForMessage(G_LOG_LEVEL_WARNING, "https://e.test/hang` failed with exit status 3, after"));
}

TEST_F(RecordingLaunchers, NoLauncherAtAllIsAWarningNamingTheAddress) {
  CapturedLog log;
  const std::string missing = (dir_ / "missing").string();
  HandOffWorker worker(
      [&](const std::string& address) {
        return std::vector<Launcher>{{missing, {address}}};
      },
      realLauncherProcesses());
  ASSERT_EQ(worker.handOff("https://e.test/nowhere", true), HandOffAdmission::Queued);
  EXPECT_TRUE(log.waitForMessage(G_LOG_LEVEL_WARNING,
                                 "no launcher could be started for https://e.test/nowhere: No such file or directory"));
}

// A page flooding the worker with navigations of its own gets at most five
// launches; every click still gets its own (six of them: as many as the
// user's hand-offs may be in ten seconds).
TEST_F(RecordingLaunchers, PageFloodIsCappedWhileClicksAllLaunch) {
  HandOffWorker worker(oneLauncher(), realLauncherProcesses());
  std::vector<std::string> clicks;
  for (int i = 0; i < 50; ++i) {
    (void)worker.handOff("https://flood.test/" + std::to_string(i), false);
    if (i % 9 == 0) {
      clicks.push_back("https://click.test/" + std::to_string(i));
      EXPECT_EQ(worker.handOff(clicks.back(), true), HandOffAdmission::Queued);
    }
  }
  ASSERT_TRUE(eventually([&] {
    return std::all_of(clicks.begin(), clicks.end(), [&](const std::string& c) { return pidOf(c).has_value(); });
  }));
  // Page hand-offs still waiting start right after the clicks: count once
  // no launch has been added for half a second.
  std::size_t seen = 0;
  while (seen != runs().size()) {
    seen = runs().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  std::size_t floodLaunches = 0;
  for (const auto& [pid, address] : runs()) {
    if (address.starts_with("https://flood.test/")) ++floodLaunches;
  }
  EXPECT_LE(floodLaunches, HandOffScheduler::kNonGestureLimit);
  EXPECT_GE(floodLaunches, 1u);
}

// After stop (the program's Quit) nothing waiting is launched any more, and
// the launcher already running is still reaped.
TEST_F(RecordingLaunchers, NothingStartsAfterStop) {
  HandOffWorker worker(oneLauncher(), realLauncherProcesses());
  ASSERT_EQ(worker.handOff("https://e.test/hang", true), HandOffAdmission::Queued);
  ASSERT_TRUE(waitUntilRan("https://e.test/hang"));
  worker.stop();
  EXPECT_EQ(worker.handOff("https://e.test/late", true), HandOffAdmission::Stopped);
  release();
  const pid_t hanging = *pidOf("https://e.test/hang");
  EXPECT_TRUE(eventually([&] { return reaped(hanging); }));
  EXPECT_FALSE(pidOf("https://e.test/late"));
}

}  // namespace
}  // namespace lockvale::opener
