#pragma once
// Which refused navigations reach the desktop, and in what order. A page can
// ask for hand-offs far faster than launchers start (a script or a frame
// navigating in a loop), so what no user gesture caused is rate-limited and
// repeats are dropped; what the user clicked always goes through.
// Pure: the caller gives the time.

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "base/RateLimit.h"

namespace lockvale::opener {

struct HandOffRequest {
  std::string address;
  bool userGesture = false;
};

enum class HandOffAdmission {
  Queued,
  Duplicate,    // the same address is queued, or was handed off moments ago
  RateLimited,  // too many hand-offs without a user gesture lately
  QueueFull,    // no room left for hand-offs without a user gesture
  Stopped,      // the program is ending
};

class HandOffQueue {
 public:
  using TimePoint = RateLimit::TimePoint;

  static constexpr std::chrono::seconds kDuplicateWindow{2};
  static constexpr std::size_t kNonGestureLimit = 5;
  static constexpr std::chrono::seconds kNonGesturePeriod{10};
  // Queued hand-offs without a user gesture; ones with a gesture are not
  // bounded by this, so a full queue never costs the user a click.
  static constexpr std::size_t kNonGestureCapacity = 4;

  HandOffAdmission offer(HandOffRequest request, TimePoint now);
  // The next hand-off to start, taken out of the queue: the oldest with a
  // user gesture, else the oldest. It counts as handed off at `now` for the
  // duplicate rule.
  std::optional<HandOffRequest> take(TimePoint now);
  // Drops everything queued and refuses every later offer.
  void stop();

  std::size_t size() const { return queue_.size(); }

 private:
  bool isDuplicate(const std::string& address, TimePoint now);
  std::size_t queuedWithoutGesture() const;

  std::deque<HandOffRequest> queue_;
  std::map<std::string, TimePoint> recentlyHandedOff_;
  RateLimit nonGestureLimit_{kNonGestureLimit, kNonGesturePeriod};
  bool stopped_ = false;
};

}  // namespace lockvale::opener
