#include "base/MainThread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace lockvale {
namespace {

// Recording the main thread is for good, so every check that records one
// runs in a child process of its own (the death-test child).
class MainThreadDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(MainThreadDeathTest, ACallOffTheRecordedMainThreadIsCaught) {
  const auto callFromAnotherThread = [] {
    recordMainThread();
    std::thread([] { requireMainThread("DocumentKeys::issue"); }).join();
    std::exit(0);
  };
#ifdef LOCKVALE_ABORT_ON_BROKEN_PRECONDITION
  EXPECT_DEATH(callFromAnotherThread(), "DocumentKeys::issue called off the main thread");
#else
  EXPECT_EXIT(callFromAnotherThread(), ::testing::ExitedWithCode(0), "DocumentKeys::issue called off the main thread");
#endif
}

TEST_F(MainThreadDeathTest, TheMainThreadItselfAndAnyThreadBeforeOneIsRecordedPass) {
  EXPECT_EXIT(
      {
        std::thread([] { requireMainThread("before"); }).join();
        requireMainThread("before");
        recordMainThread();
        requireMainThread("after");
        std::exit(onMainThread() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^$");
}

// The name is the caller's own when none is given.
TEST_F(MainThreadDeathTest, NamesTheCallingFunction) {
  const auto misuse = [] {
    recordMainThread();
    std::thread([] { requireMainThread(); }).join();
    std::exit(0);
  };
#ifdef LOCKVALE_ABORT_ON_BROKEN_PRECONDITION
  EXPECT_DEATH(misuse(), "operator\\(\\) called off the main thread");
#else
  EXPECT_EXIT(misuse(), ::testing::ExitedWithCode(0), "operator\\(\\) called off the main thread");
#endif
}

}  // namespace
}  // namespace lockvale
