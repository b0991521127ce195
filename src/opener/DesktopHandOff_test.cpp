#include "opener/DesktopHandOff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "opener/StubLaunchers_test.h"

namespace lockvale::opener {
namespace {

using test_support::StubKind;
using test_support::StubLaunchers;

// The caller gets control back while the launcher is still running: a hung
// launcher cannot freeze the GUI thread that refused the navigation. The
// launch itself is the waited one, through the launcher list.
TEST_F(StubLaunchers, HandOffReturnsWhileTheLauncherRuns) {
  install({"xdg-open", StubKind::WaitsForRelease});
  install({"gio"});

  handOffToDesktop("https://elsewhere.test/a?b=c", true);
  // The stub only ends after release(), which comes after the call returned.
  EXPECT_FALSE(finished("xdg-open"));

  ASSERT_TRUE(waitUntilRan("xdg-open"));
  EXPECT_EQ(runOf("xdg-open").arguments, std::vector<std::string>{"https://elsewhere.test/a?b=c"});
  EXPECT_TRUE(runOf("xdg-open").stdioOnNullDevice);
  release("xdg-open");
  ASSERT_TRUE(waitUntilFinished("xdg-open"));
  EXPECT_FALSE(ran("gio"));
}

// A failing launch is dropped: nothing reaches the caller, and every
// hand-off launches again.
TEST_F(StubLaunchers, EveryHandOffLaunchesDespiteEarlierFailures) {
  install({"xdg-open", StubKind::Exits, 1});
  for (const std::string address : {"https://elsewhere.test/first", "mailto:a@elsewhere.test"}) {
    forget("xdg-open");
    handOffToDesktop(address, false);
    ASSERT_TRUE(waitUntilRan("xdg-open")) << address;
    EXPECT_EQ(runOf("xdg-open").arguments, std::vector<std::string>{address});
  }
}

// A launch that records what it was given and, while held, does not return:
// a launcher that hangs.
class HeldLaunches {
 public:
  HandOffWorker::Launch launch() {
    return [this](const std::string& address) {
      std::unique_lock lock(mutex_);
      started_.push_back(address);
      changed_.notify_all();
      changed_.wait(lock, [this] { return !held_; });
    };
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  bool waitForStarts(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return started_.size() >= count; });
  }
  std::vector<std::string> started() {
    std::lock_guard lock(mutex_);
    return started_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> started_;
  bool held_ = true;
};

// One worker: while its launch hangs, the caller still gets control back at
// once, and the next address waits for the worker rather than getting a
// thread of its own.
TEST(HandOffWorker, OneLaunchAtATimeAndTheCallerNeverWaits) {
  HeldLaunches launches;
  HandOffWorker worker(launches.launch());
  EXPECT_EQ(worker.handOff("https://e.test/1", true), HandOffAdmission::Queued);
  ASSERT_TRUE(launches.waitForStarts(1));
  // Returns although the first launch still hangs; the second waits for it.
  EXPECT_EQ(worker.handOff("https://e.test/2", true), HandOffAdmission::Queued);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(launches.started(), std::vector<std::string>{"https://e.test/1"});
  launches.release();
  ASSERT_TRUE(launches.waitForStarts(2));
  EXPECT_EQ(launches.started(), (std::vector<std::string>{"https://e.test/1", "https://e.test/2"}));
  worker.stop();
}

// A page flooding the worker with navigations of its own gets at most five
// launches; every click still gets its own.
TEST(HandOffWorker, PageFloodIsCappedWhileClicksAllLaunch) {
  HeldLaunches launches;
  launches.release();
  HandOffWorker worker(launches.launch());
  std::vector<std::string> clicks;
  for (int i = 0; i < 50; ++i) {
    (void)worker.handOff("https://flood.test/" + std::to_string(i), false);
    if (i % 8 == 0) {
      clicks.push_back("https://click.test/" + std::to_string(i));
      EXPECT_EQ(worker.handOff(clicks.back(), true), HandOffAdmission::Queued);
    }
  }
  ASSERT_TRUE(launches.waitForStarts(clicks.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let any extra launch show up
  std::size_t floodLaunches = 0;
  std::vector<std::string> clickLaunches;
  for (const std::string& address : launches.started()) {
    if (address.starts_with("https://flood.test/")) ++floodLaunches;
    else clickLaunches.push_back(address);
  }
  EXPECT_LE(floodLaunches, HandOffQueue::kNonGestureLimit);
  EXPECT_GE(floodLaunches, 1u);
  std::sort(clickLaunches.begin(), clickLaunches.end());
  std::sort(clicks.begin(), clicks.end());
  EXPECT_EQ(clickLaunches, clicks);
  worker.stop();
}

// After stop (the program's Quit) nothing queued is launched any more.
TEST(HandOffWorker, NothingStartsAfterStop) {
  HeldLaunches launches;
  HandOffWorker worker(launches.launch());
  ASSERT_EQ(worker.handOff("https://e.test/running", true), HandOffAdmission::Queued);
  ASSERT_TRUE(launches.waitForStarts(1));
  ASSERT_EQ(worker.handOff("https://e.test/queued", true), HandOffAdmission::Queued);
  worker.stop();
  EXPECT_EQ(worker.handOff("https://e.test/late", true), HandOffAdmission::Stopped);
  launches.release();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(launches.started(), std::vector<std::string>{"https://e.test/running"});
}

}  // namespace
}  // namespace lockvale::opener
