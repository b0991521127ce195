#pragma once
// At most `limit` events within any `period`, with the time given by the
// caller so that the rule is tested without a clock.

#include <chrono>
#include <cstddef>
#include <deque>

namespace lockvale {

class RateLimit {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;

  RateLimit(std::size_t limit, Duration period) : limit_(limit), period_(period) {}

  // True, and the event is counted, when one more fits at `now`. A refused
  // event is not counted, so refusals never lengthen the wait.
  bool tryTake(TimePoint now) {
    while (!taken_.empty() && now - taken_.front() >= period_) taken_.pop_front();
    if (taken_.size() >= limit_) return false;
    taken_.push_back(now);
    return true;
  }

 private:
  std::size_t limit_;
  Duration period_;
  std::deque<TimePoint> taken_;  // oldest first, all within the period
};

}  // namespace lockvale
