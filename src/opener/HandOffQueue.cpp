/*
 * Decides, from times the caller supplies, which hand-off addresses enter the queue and which
 * leaves it next. offer() checks in a fixed order: stopped, duplicate, then for requests without a
 * gesture the capacity before the rate limit, so a QueueFull refusal uses none of the rate-limit
 * allowance. take() stamps each taken address in recentlyHandedOff_, which isDuplicate() reads
 * together with the queue itself.
 */
#include "opener/HandOffQueue.h"

#include <algorithm>
#include <utility>

namespace lockvale::opener {

// Not const because it prunes the map on every call.
bool HandOffQueue::isDuplicate(const std::string& address, TimePoint now) {
  // Forget hand-offs older than the window, so the map stays small.
  std::erase_if(recentlyHandedOff_, [now](const auto& entry) { return now - entry.second >= kDuplicateWindow; });
  // An entry exactly kDuplicateWindow old was erased above: an address taken at 100 ms is a
  // duplicate up to 2099 ms and admitted again at 2100 ms.
  if (recentlyHandedOff_.count(address) != 0) return true;
  return std::any_of(queue_.begin(), queue_.end(),
                     [&address](const HandOffRequest& queued) { return queued.address == address; });
}

std::size_t HandOffQueue::queuedWithoutGesture() const {
  return static_cast<std::size_t>(
      std::count_if(queue_.begin(), queue_.end(), [](const HandOffRequest& queued) { return !queued.userGesture; }));
}

HandOffAdmission HandOffQueue::offer(HandOffRequest request, TimePoint now) {
  if (stopped_) return HandOffAdmission::Stopped;
  if (isDuplicate(request.address, now)) return HandOffAdmission::Duplicate;
  if (!request.userGesture) {
    if (queuedWithoutGesture() >= kNonGestureCapacity) return HandOffAdmission::QueueFull;
    if (!nonGestureLimit_.tryTake(now)) return HandOffAdmission::RateLimited;
  }
  queue_.push_back(std::move(request));
  return HandOffAdmission::Queued;
}

std::optional<HandOffRequest> HandOffQueue::take(TimePoint now) {
  // Returns nothing after stop() even if requests remain.
  if (stopped_ || queue_.empty()) return std::nullopt;
  // What the user clicked goes before what pages asked for on their own.
  auto chosen = std::find_if(queue_.begin(), queue_.end(), [](const HandOffRequest& queued) { return queued.userGesture; });
  if (chosen == queue_.end()) chosen = queue_.begin();
  HandOffRequest next = std::move(*chosen);
  queue_.erase(chosen);
  recentlyHandedOff_[next.address] = now;
  return next;
}

void HandOffQueue::stop() {
  stopped_ = true;
  queue_.clear();
}

}  // namespace lockvale::opener
