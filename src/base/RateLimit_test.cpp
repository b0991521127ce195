/*
 * Drives a limit of three events per minute through a table of attempt times, each an offset from
 * one start point. It compares each tryTake answer with the expected grant.
 */
#include "base/RateLimit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lockvale {
namespace {

using namespace std::chrono_literals;
using TimePoint = RateLimit::TimePoint;

// A default time point; tryTake only uses differences between times.
const TimePoint kStart{};

struct LimitCase {
  const char* name;
  std::vector<std::chrono::milliseconds> attempts;  // offsets from kStart, in order
  std::vector<bool> granted;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class RateLimitTable : public ::testing::TestWithParam<LimitCase> {};

TEST_P(RateLimitTable, GrantsAtMostThreeInAnyMinute) {
  RateLimit limit(3, 1min);
  std::vector<bool> granted;
  for (auto offset : GetParam().attempts) granted.push_back(limit.tryTake(kStart + offset));
  EXPECT_EQ(granted, GetParam().granted);
}

// At 60s the 0ms grant is exactly a period old, and >= drops it; at 59999ms it stays. In the
// refusals case, 60s frees one slot, while at 61s the 10s, 20s and 60s grants fill the window.
// Attempts 21s apart never have three grants within one minute, so all are granted.
INSTANTIATE_TEST_SUITE_P(
    Attempts, RateLimitTable,
    ::testing::Values(LimitCase{"fourth_at_once_refused", {0ms, 0ms, 0ms, 0ms}, {true, true, true, false}},
                      LimitCase{
                          "fourth_just_inside_the_minute_refused", {0ms, 1s, 2s, 59999ms}, {true, true, true, false}},
                      LimitCase{"fourth_after_the_first_left_the_minute", {0ms, 1s, 2s, 60s}, {true, true, true, true}},
                      // A refusal is not counted: once the oldest reload is a minute old,
                      // one more is granted, no matter how many were refused meanwhile.
                      LimitCase{"refusals_do_not_extend_the_wait",
                                {0ms, 10s, 20s, 30s, 40s, 50s, 60s, 61s},
                                {true, true, true, false, false, false, true, false}},
                      LimitCase{"a_slow_crash_loop_is_never_stopped",
                                {0ms, 21s, 42s, 63s, 84s, 105s},
                                {true, true, true, true, true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lockvale
