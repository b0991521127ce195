#pragma once
// When the instance socket takes another connection. Any process of the
// user can connect, as often as it likes and without ever sending a byte,
// so connections are served a few at a time: beyond that, new ones wait in
// the kernel's queue (and past its end their connect fails), and the
// program never holds more than a fixed number of descriptors for them. A
// failed accept (the process is out of descriptors, say) pauses accepting
// for a moment rather than trying again at once, which would spin, and is
// logged at most once a second. Pure: the caller gives the time.

#include <chrono>
#include <cstddef>

#include "base/RateLimit.h"

namespace lockvale::instance {

class AcceptGate {
 public:
  using TimePoint = RateLimit::TimePoint;

  static constexpr std::size_t kMaxConnections = 4;
  static constexpr std::chrono::milliseconds kPauseAfterFailure{100};
  static constexpr std::chrono::seconds kFailureLogPeriod{1};

  // Whether another connection may be accepted now.
  bool mayAccept(TimePoint now) const { return open_ < kMaxConnections && now >= pausedUntil_; }

  void accepted() { ++open_; }
  void closed() {
    if (open_ > 0) --open_;
  }
  std::size_t open() const { return open_; }

  // An accept failed at `now`: accepting pauses until resumeAt(). True
  // when this failure is to be logged.
  bool acceptFailed(TimePoint now) {
    pausedUntil_ = now + kPauseAfterFailure;
    return failureLog_.tryTake(now);
  }
  TimePoint resumeAt() const { return pausedUntil_; }

 private:
  std::size_t open_ = 0;
  TimePoint pausedUntil_{};
  RateLimit failureLog_{1, kFailureLogPeriod};
};

}  // namespace lockvale::instance
