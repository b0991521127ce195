#include "session/SessionState.h"

namespace lockvale::session {

std::optional<LockChange> ScreenLock::report(bool locked) {
  if (locked == locked_) return std::nullopt;
  locked_ = locked;
  return locked ? LockChange::Locked : LockChange::Unlocked;
}

void SleepGuard::release(std::vector<SleepStep>& steps) {
  if (!holding_) return;
  holding_ = false;
  steps.push_back(SleepStep::ReleaseInhibitor);
}

void SleepGuard::takeIfWanted(std::vector<SleepStep>& steps) {
  // Taken during the sleep's preparation it would only delay the sleep more.
  if (holding_ || sleeping_ || !suspendingRegistered_) return;
  holding_ = true;
  steps.push_back(SleepStep::TakeInhibitor);
}

std::vector<SleepStep> SleepGuard::registrationsChanged(bool suspendingRegistered, bool resumedRegistered) {
  suspendingRegistered_ = suspendingRegistered;
  resumedRegistered_ = resumedRegistered;
  std::vector<SleepStep> steps;
  if (suspendingRegistered_) {
    takeIfWanted(steps);
  } else if (!offering_) {
    // While an offer is out, the answer releases it.
    release(steps);
  }
  return steps;
}

std::vector<SleepStep> SleepGuard::prepareForSleep(bool sleeping) {
  std::vector<SleepStep> steps;
  // A repeated signal changes nothing.
  if (sleeping == sleeping_) return steps;
  sleeping_ = sleeping;
  if (sleeping) {
    if (suspendingRegistered_) {
      offering_ = true;
      steps.push_back(SleepStep::OfferSuspending);
    } else {
      release(steps);
    }
    return steps;
  }
  // Awake again: an answer still out is not waited for any more.
  offering_ = false;
  release(steps);
  if (resumedRegistered_) steps.push_back(SleepStep::OfferResumed);
  takeIfWanted(steps);
  return steps;
}

std::vector<SleepStep> SleepGuard::suspendingAnswered() {
  std::vector<SleepStep> steps;
  if (!offering_) return steps;
  offering_ = false;
  release(steps);
  return steps;
}

}  // namespace lockvale::session
