/*
 * Checks the identifier format, that a fresh counter starts at 1, that concurrent takes never
 * repeat or skip a value, and that nextTrayIdentifier uses this process's id with consecutive
 * sequence numbers.
 */
#include "shell/indicator/TrayIdentifier.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <thread>
#include <vector>

namespace lockvale::shell {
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

TEST(TrayIdentifier, CounterHandsOutEachValueOnceAcrossThreads) {
  TrayIdentifierCounter counter;
  constexpr int kThreads = 4;
  constexpr int kPerThread = 500;
  std::vector<std::vector<std::uint64_t>> taken(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread appends only to its own vector, so only the counter is shared and the vectors
    // need no lock.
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
  std::string prefix = std::to_string(getpid()) + "-";
  std::string first = nextTrayIdentifier();
  std::string second = nextTrayIdentifier();
  // rfind with position 0 can only match at the start, so a result of 0 means the identifier
  // begins with the prefix.
  ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
  ASSERT_EQ(second.rfind(prefix, 0), 0u) << second;
  std::uint64_t firstSequence = std::stoull(first.substr(prefix.size()));
  std::uint64_t secondSequence = std::stoull(second.substr(prefix.size()));
  // The process-wide counter may already have been advanced by other tests in this program, so
  // only a lower bound is checked for the first value.
  EXPECT_GE(firstSequence, 1u);
  EXPECT_EQ(secondSequence, firstSequence + 1);
}

}  // namespace
}  // namespace lockvale::shell
