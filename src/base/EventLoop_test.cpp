/*
 * Tests the loop against its header's promises. Messages run in posting order on the thread that
 * calls run(), even when posted from another thread. quit() takes effect after the current
 * message, refuses later posts and drops what is queued behind it. run() fails when another thread
 * holds the default main context.
 */
#include "base/EventLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace lockvale {
namespace {

TEST(EventLoopTest, MessagesRunInPostingOrderOnTheLoopThread) {
  EventLoop loop;
  std::vector<int> order;
  // The test thread is the one that will call run(), so its id stands for the loop thread that
  // every message compares against.
  const auto loopThread = std::this_thread::get_id();
  bool allOnLoopThread = true;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(loop.post([&, i] {
      order.push_back(i);
      allOnLoopThread = allOnLoopThread && std::this_thread::get_id() == loopThread;
    }));
  }
  // This post comes from a second thread and is joined before run(), so it must land in the same
  // queue behind the five earlier ones.
  std::thread other([&] {
    ASSERT_TRUE(loop.post([&] {
      order.push_back(5);
      // The last message quits, so run() returns only after all six have run.
      loop.quit();
    }));
  });
  other.join();
  ASSERT_TRUE(loop.run());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(allOnLoopThread);
}

TEST(EventLoopTest, QuitTakesEffectAfterTheCurrentMessageAndLaterPostsAreRefused) {
  EventLoop loop;
  std::vector<std::string> seen;
  ASSERT_TRUE(loop.post([&] {
    loop.quit();
    seen.push_back("quitting handler finished");
  }));
  ASSERT_TRUE(loop.run());
  EXPECT_EQ(seen, std::vector<std::string>{"quitting handler finished"});
  EXPECT_FALSE(loop.post([&] { seen.push_back("late"); }));
  // Drain the context: nothing refused may run.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  // Draining the context above gives a refused message every chance to run; only the quitting
  // handler may have run.
  EXPECT_EQ(seen.size(), 1u);
}

TEST(EventLoopTest, MessagesQueuedBehindTheQuittingOneNeverRun) {
  // GLib dispatches every idle source that is ready in one iteration, so
  // without a check the messages behind the quitting one would still run in
  // that iteration, or later when clean-up iterates the context.
  EventLoop loop;
  std::vector<std::string> seen;
  ASSERT_TRUE(loop.post([&] { seen.push_back("before"); }));
  ASSERT_TRUE(loop.post([&] {
    seen.push_back("quitting");
    loop.quit();
  }));
  // This message is queued before run() starts, so it is ready in the same iteration as the
  // quitting one.
  ASSERT_TRUE(loop.post([&] { seen.push_back("queued behind the quit"); }));
  ASSERT_TRUE(loop.run());
  EXPECT_EQ(seen, (std::vector<std::string>{"before", "quitting"}));
  // Iterating by hand after run() stands for later clean-up of the context; the dropped message
  // must still not run.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"before", "quitting"}));
}

TEST(EventLoopTest, RunFailsWhenAnotherThreadOwnsTheContext) {
  EventLoop loop;
  std::atomic<bool> acquired{false};
  std::atomic<bool> release{false};
  std::thread owner([&] {
    acquired = g_main_context_acquire(g_main_context_default());
    while (!release) std::this_thread::yield();
    if (acquired) g_main_context_release(g_main_context_default());
  });
  while (!acquired) std::this_thread::yield();
  EXPECT_FALSE(loop.run());
  release = true;
  owner.join();
}

}  // namespace
}  // namespace lockvale
