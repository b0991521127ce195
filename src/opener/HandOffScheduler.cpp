/*
 * Holds the admission queue and a state machine per launch: offer() admits or refuses, nextStart()
 * says which launcher to run, and the caller reports back through startFailed(), started() and
 * ended(), with passGraceDeadlines() moving launches past their deadline. A launch in launches_
 * goes from Walking (trying its list) to InGrace once a launcher runs, then to CountedStarted at
 * the deadline, and is erased when it ends or its list is exhausted. Only Walking and InGrace
 * launches hold one of the kMaxStarting places.
 */
#include "opener/HandOffScheduler.h"

#include <algorithm>
#include <utility>

namespace lockvale::opener {

HandOffScheduler::HandOffScheduler(LauncherListFor launchers) : launchersFor_(std::move(launchers)) {}

// E.g. one Walking, one InGrace and two CountedStarted launches give 2, leaving one place of
// three.
std::size_t HandOffScheduler::starting() const {
  return static_cast<std::size_t>(std::count_if(launches_.begin(), launches_.end(), [](const auto& entry) {
    return entry.second.phase != Phase::CountedStarted;
  }));
}

bool HandOffScheduler::isDuplicate(const std::string& address, TimePoint now) {
  // Forget hand-offs older than the window, so the map stays small.
  std::erase_if(recentlyHandedOff_, [now](const auto& entry) { return now - entry.second >= kDuplicateWindow; });
  if (recentlyHandedOff_.count(address) != 0) return true;
  return std::any_of(queue_.begin(), queue_.end(),
                     [&address](const HandOffRequest& waiting) { return waiting.address == address; });
}

HandOffAdmission HandOffScheduler::offer(HandOffRequest request, TimePoint now) {
  if (stopped_) return HandOffAdmission::Stopped;
  if (isDuplicate(request.address, now)) return HandOffAdmission::Duplicate;
  // Only requests without a gesture are held to the places; a gesture request is queued even when
  // every place is taken and waits for takeFromQueue().
  if (!request.userGesture) {
    // Checked before the rate limit, so that a hand-off dropped for want of
    // a place does not use up the page's allowance.
    if (starting() + queue_.size() >= kMaxStarting) return HandOffAdmission::Busy;
    if (!nonGestureLimit_.tryTake(now)) return HandOffAdmission::RateLimited;
  } else if (!gestureLimit_.tryTake(now)) {
    return HandOffAdmission::GesturesRateLimited;
  }
  queue_.push_back(std::move(request));
  return HandOffAdmission::Queued;
}

std::optional<LauncherStart> HandOffScheduler::startOf(LaunchId id, const Launch& launch) const {
  // With two launchers and next at 1, 1 + 1 == 2 sets lastOfList.
  return LauncherStart{id, launch.address, launch.launchers[launch.next], launch.next + 1 == launch.launchers.size()};
}

std::optional<LauncherStart> HandOffScheduler::takeFromQueue(TimePoint now) {
  // Continues past an address with no launchers, so it does not keep later waiting ones from
  // starting in the same call.
  while (!queue_.empty() && starting() < kMaxStarting) {
    // What the user asked for goes before what pages asked for on their own.
    auto chosen =
        std::find_if(queue_.begin(), queue_.end(), [](const HandOffRequest& waiting) { return waiting.userGesture; });
    if (chosen == queue_.end()) chosen = queue_.begin();
    HandOffRequest request = std::move(*chosen);
    queue_.erase(chosen);
    // Stamped before the launcher list is asked for, so even an address with no launchers is
    // refused as a duplicate within kDuplicateWindow.
    recentlyHandedOff_[request.address] = now;

    std::vector<Launcher> launchers = launchersFor_(request.address);
    if (launchers.empty()) continue;  // nothing could hand it over
    const LaunchId id = nextId_++;
    Launch& launch = launches_[id];
    launch.address = std::move(request.address);
    launch.launchers = std::move(launchers);
    return startOf(id, launch);
  }
  return std::nullopt;
}

std::optional<LauncherStart> HandOffScheduler::nextStart(TimePoint now) {
  if (stopped_) return std::nullopt;
  // A Walking launch is resumed before anything new is taken, so its next launcher keeps the place
  // it already holds.
  for (const auto& [id, launch] : launches_) {
    if (launch.phase == Phase::Walking) return startOf(id, launch);
  }
  return takeFromQueue(now);
}

LaunchVerdict HandOffScheduler::startFailed(LaunchId id) {
  auto found = launches_.find(id);
  if (found == launches_.end() || found->second.phase != Phase::Walking) return LaunchVerdict::Unknown;
  Launch& launch = found->second;
  // After stop() the remaining launchers are not tried and the launch ends as NoneStarted.
  if (!stopped_ && ++launch.next < launch.launchers.size()) return LaunchVerdict::TryNext;
  launches_.erase(found);
  return LaunchVerdict::NoneStarted;
}

void HandOffScheduler::started(LaunchId id, TimePoint now) {
  auto found = launches_.find(id);
  if (found == launches_.end() || found->second.phase != Phase::Walking) return;
  found->second.phase = Phase::InGrace;
  found->second.deadline = now + kGracePeriod;
}

// E.g. started at 0 ms with its deadline at 1500 ms, a launch ending at 1600 ms gets a Later
// verdict even if passGraceDeadlines() never ran in between.
LaunchVerdict HandOffScheduler::ended(LaunchId id, bool succeeded, TimePoint now) {
  auto found = launches_.find(id);
  if (found == launches_.end() || found->second.phase == Phase::Walking) return LaunchVerdict::Unknown;
  // Judged by the time it ended, whether or not passGraceDeadlines() has
  // been called since the deadline.
  const bool later = found->second.phase == Phase::CountedStarted || now >= found->second.deadline;
  // Erased before the verdict, so a second report for the same id yields Unknown.
  launches_.erase(found);
  if (later) return succeeded ? LaunchVerdict::SucceededLater : LaunchVerdict::FailedLater;
  return succeeded ? LaunchVerdict::Succeeded : LaunchVerdict::Failed;
}

std::vector<LaunchId> HandOffScheduler::passGraceDeadlines(TimePoint now) {
  std::vector<LaunchId> passed;
  for (auto& [id, launch] : launches_) {
    if (launch.phase == Phase::InGrace && now >= launch.deadline) {
      // Reported once: a CountedStarted launch is not returned again.
      launch.phase = Phase::CountedStarted;
      passed.push_back(id);
    }
  }
  return passed;
}

std::optional<HandOffScheduler::TimePoint> HandOffScheduler::nextDeadline() const {
  std::optional<TimePoint> earliest;
  for (const auto& [id, launch] : launches_) {
    if (launch.phase == Phase::InGrace && (!earliest || launch.deadline < *earliest)) earliest = launch.deadline;
  }
  return earliest;
}

// launches_ is kept, so running launchers still reach ended(); nextStart() gives nothing from now
// on.
void HandOffScheduler::stop() {
  stopped_ = true;
  queue_.clear();
}

}  // namespace lockvale::opener
