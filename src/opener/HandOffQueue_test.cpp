/*
 * Table-driven tests of HandOffQueue: each Scenario is a list of offer and take steps at offsets
 * from one start time, run in order against a fresh queue, checking each offer's admission and
 * each take's address. pageFlood builds offer-then-take pairs so the queue never holds more than
 * one entry, which keeps the capacity check out of the way and exercises the rate limit alone;
 * withTail appends further steps. A separate test covers stop().
 */
#include "opener/HandOffQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lockvale::opener {
namespace {

using namespace std::chrono_literals;
using TimePoint = HandOffQueue::TimePoint;
using A = HandOffAdmission;

// A default time point; only offsets from it matter, since every call is given its time.
const TimePoint kStart{};

// One step of a scenario: offer an address at a time, or take the next one.
struct Step {
  enum Kind { Offer, Take } kind;
  std::chrono::milliseconds at;
  std::string address;   // Offer: the address; Take: the address expected ("" = none)
  bool userGesture = false;
  A expected = A::Queued;  // Offer only
};

Step offer(std::chrono::milliseconds at, std::string address, A expected, bool gesture = false) {
  return Step{Step::Offer, at, std::move(address), gesture, expected};
}
Step click(std::chrono::milliseconds at, std::string address, A expected) {
  return offer(at, std::move(address), expected, true);
}
// userGesture and expected keep their defaults, which the Take branch ignores.
Step take(std::chrono::milliseconds at, std::string expected) { return Step{Step::Take, at, std::move(expected)}; }

struct Scenario {
  const char* name;
  std::vector<Step> steps;
};

// The printer hook gtest looks up, so a failing parameter is shown by its scenario name.
void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

class HandOffQueueTable : public ::testing::TestWithParam<Scenario> {};

TEST_P(HandOffQueueTable, AdmitsAndTakesAsTheRulesSay) {
  HandOffQueue queue;
  int index = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(index++) + " " + step.address);
    if (step.kind == Step::Offer) {
      EXPECT_EQ(queue.offer({step.address, step.userGesture}, kStart + step.at), step.expected);
    } else {
      std::optional<HandOffRequest> next = queue.take(kStart + step.at);
      // A take that returns nothing compares as the empty string, which is what take(at, "")
      // expects.
      EXPECT_EQ(next ? next->address : std::string(), step.address);
    }
  }
}

std::vector<Step> pageFlood(int count, bool gesture) {
  std::vector<Step> steps;
  for (int i = 0; i < count; ++i) {
    std::string address = "https://e.test/" + std::to_string(i);
    // Address i is offered at i*10 ms and taken 1 ms later; for count 5 the offers fall at 0 to 40
    // ms, all inside one 10 s period, so a sixth page offer at 100 ms is refused.
    steps.push_back(offer(std::chrono::milliseconds(i * 10), address, A::Queued, gesture));
    steps.push_back(take(std::chrono::milliseconds(i * 10 + 1), address));
  }
  return steps;
}

Scenario withTail(Scenario scenario, std::vector<Step> tail) {
  scenario.steps.insert(scenario.steps.end(), tail.begin(), tail.end());
  return scenario;
}

// Worked traces: a queued address stays a duplicate however old (the offer at 5000 ms is still
// refused), since isDuplicate checks the queue as well as the recent map. In queue_full_refusals,
// offers 1-4 use four allowances, 5 and 6 are refused as QueueFull without using any, 7 takes the
// fifth allowance after one place frees, and 8 is RateLimited although a place is free again.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, HandOffQueueTable,
    ::testing::Values(
        Scenario{"duplicate_while_queued_is_dropped",
                 {offer(0ms, "https://a.test/", A::Queued), offer(5000ms, "https://a.test/", A::Duplicate),
                  click(5000ms, "https://a.test/", A::Duplicate), take(5001ms, "https://a.test/"),
                  take(5002ms, "")}},
        Scenario{"duplicate_within_two_seconds_of_hand_off_is_dropped",
                 {offer(0ms, "https://a.test/", A::Queued), take(100ms, "https://a.test/"),
                  offer(2099ms, "https://a.test/", A::Duplicate), offer(2100ms, "https://a.test/", A::Queued)}},
        Scenario{"different_addresses_are_not_duplicates",
                 {offer(0ms, "https://a.test/", A::Queued), offer(0ms, "https://a.test/x", A::Queued),
                  offer(0ms, "mailto:a@a.test", A::Queued)}},
        // Five without a gesture in ten seconds, even when each was taken at
        // once; the sixth waits until the first is ten seconds old.
        withTail(Scenario{"sixth_page_hand_off_in_ten_seconds_is_dropped", pageFlood(5, false)},
                 {offer(100ms, "https://e.test/late", A::RateLimited), offer(9999ms, "https://e.test/late", A::RateLimited),
                  offer(10000ms, "https://e.test/late", A::Queued)}),
        withTail(Scenario{"clicks_are_never_rate_limited", pageFlood(12, true)}, {}),
        withTail(Scenario{"clicks_pass_after_the_page_used_up_its_limit", pageFlood(5, false)},
                 {offer(200ms, "https://e.test/page", A::RateLimited), click(200ms, "https://e.test/click", A::Queued),
                  take(201ms, "https://e.test/click")}),
        Scenario{"page_hand_offs_fill_at_most_four_places",
                 {offer(0ms, "https://e.test/1", A::Queued), offer(0ms, "https://e.test/2", A::Queued),
                  offer(0ms, "https://e.test/3", A::Queued), offer(0ms, "https://e.test/4", A::Queued),
                  offer(0ms, "https://e.test/5", A::QueueFull),
                  // The queue full of page hand-offs still takes every click.
                  click(0ms, "https://e.test/c1", A::Queued), click(0ms, "https://e.test/c2", A::Queued),
                  click(0ms, "https://e.test/c3", A::Queued), click(0ms, "https://e.test/c4", A::Queued),
                  click(0ms, "https://e.test/c5", A::Queued)}},
        Scenario{"clicks_are_taken_before_page_hand_offs",
                 {offer(0ms, "https://e.test/p1", A::Queued), offer(0ms, "https://e.test/p2", A::Queued),
                  click(1ms, "https://e.test/c1", A::Queued), click(2ms, "https://e.test/c2", A::Queued),
                  take(3ms, "https://e.test/c1"), take(3ms, "https://e.test/c2"), take(3ms, "https://e.test/p1"),
                  take(3ms, "https://e.test/p2"), take(3ms, "")}},
        // A refusal for a full queue does not use up the rate limit.
        Scenario{"queue_full_refusals_do_not_count_against_the_limit",
                 {offer(0ms, "https://e.test/1", A::Queued), offer(0ms, "https://e.test/2", A::Queued),
                  offer(0ms, "https://e.test/3", A::Queued), offer(0ms, "https://e.test/4", A::Queued),
                  offer(0ms, "https://e.test/5", A::QueueFull), offer(0ms, "https://e.test/6", A::QueueFull),
                  take(1ms, "https://e.test/1"), offer(2ms, "https://e.test/7", A::Queued),
                  take(3ms, "https://e.test/2"), offer(4ms, "https://e.test/8", A::RateLimited)}}),
    [](const auto& info) { return std::string(info.param.name); });

// stop() empties the queue too, so even the gesture request queued before it is never taken.
TEST(HandOffQueue, StopDropsTheQueuedAndRefusesLaterOffers) {
  HandOffQueue queue;
  ASSERT_EQ(queue.offer({"https://a.test/", false}, kStart), A::Queued);
  ASSERT_EQ(queue.offer({"https://b.test/", true}, kStart), A::Queued);
  queue.stop();
  EXPECT_EQ(queue.take(kStart), std::nullopt);
  EXPECT_EQ(queue.offer({"https://c.test/", true}, kStart), A::Stopped);
  EXPECT_EQ(queue.size(), 0u);
}

}  // namespace
}  // namespace lockvale::opener
