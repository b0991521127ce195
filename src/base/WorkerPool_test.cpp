#include "base/WorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lockvale {
namespace {

using namespace std::chrono_literals;

// Jobs that block until `expected` of them are inside at once, or give up
// after `patience` (so a pool that runs fewer at once fails the test
// instead of hanging it). Records how many were ever inside together.
class Rendezvous {
 public:
  Rendezvous(int expected, std::chrono::milliseconds patience) : expected_(expected), patience_(patience) {}

  void arriveAndWait() {
    std::unique_lock lock(mutex_);
    ++inside_;
    peak_ = std::max(peak_, inside_);
    changed_.notify_all();
    changed_.wait_for(lock, patience_, [this] { return peak_ >= expected_; });
    --inside_;
  }

  int peak() {
    std::lock_guard lock(mutex_);
    return peak_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int expected_;
  std::chrono::milliseconds patience_;
  int inside_ = 0;
  int peak_ = 0;
};

TEST(WorkerPoolTest, JobsRunOffTheCallingThreadAndAllFinishBeforeThePoolEnds) {
  const auto caller = std::this_thread::get_id();
  std::atomic<int> ran{0};
  std::atomic<bool> onCaller{false};
  {
    WorkerPool pool(2);
    for (int i = 0; i < 20; ++i) {
      pool.run([&] {
        if (std::this_thread::get_id() == caller) onCaller = true;
        ++ran;
      });
    }
  }
  EXPECT_EQ(ran, 20);
  EXPECT_FALSE(onCaller);
}

TEST(WorkerPoolTest, RunsAsManyJobsAtOnceAsItHasThreads) {
  Rendezvous both(2, 10s);
  {
    WorkerPool pool(2);
    for (int i = 0; i < 2; ++i) pool.run([&] { both.arriveAndWait(); });
  }
  EXPECT_EQ(both.peak(), 2);
}

TEST(WorkerPoolTest, NeverRunsMoreJobsAtOnceThanItHasThreads) {
  // Three jobs that would all meet if the pool ran three at once: with two
  // threads the third waits, so the first two give up and let it through.
  Rendezvous three(3, 300ms);
  {
    WorkerPool pool(2);
    for (int i = 0; i < 3; ++i) pool.run([&] { three.arriveAndWait(); });
  }
  EXPECT_EQ(three.peak(), 2);
}

}  // namespace
}  // namespace lockvale
