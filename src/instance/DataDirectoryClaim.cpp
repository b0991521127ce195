/*
 * Decides a start's claim on a data directory by trying the instance lock and, when another
 * process holds it, asking that process over the instance socket to show its window.
 * claimDataDirectory() runs this pair twice with a pause in between. runIfFree() turns a lock into
 * a Run claim or nothing, and askRunningInstance() turns the request's answer into Leave, Refuse
 * or nothing. Nothing from both means try again or, the second time, leave with a notice.
 */
#include "instance/DataDirectoryClaim.h"

#include <chrono>
#include <thread>

#include "instance/ShowRequest.h"

namespace lockvale::instance {
namespace {

constexpr std::chrono::seconds kAnswerLimit{3};
constexpr std::chrono::seconds kRetryPause{1};

// Held: run with it. Unavailable: run without one, as before the lock
// existed. Busy: none, someone else runs.
std::optional<DataDirectoryClaim> runIfFree(InstanceLock lock) {
  switch (lock.state()) {
    case InstanceLock::State::Held: return DataDirectoryClaim{DataDirectoryClaim::Outcome::Run, std::move(lock), {}};
    case InstanceLock::State::Unavailable:
      // The unusable lock is not kept: lock is nullopt, and only its error text goes into the
      // notice.
      return DataDirectoryClaim{DataDirectoryClaim::Outcome::Run, std::nullopt,
                                lock.error() + "; starting without the one-instance check"};
    case InstanceLock::State::Busy: break;
  }
  return std::nullopt;
}

DataDirectoryClaim leave(std::string notice) {
  return DataDirectoryClaim{DataDirectoryClaim::Outcome::Leave, std::nullopt, std::move(notice)};
}

std::string foreignListenerNotice(const std::string& directory, const InstanceAddress& address, long long user) {
  // A negative user is how the request reports that the listener's uid could not be learned.
  const std::string who =
      user < 0 ? "a process whose user cannot be told" : "a process of another user (uid " + std::to_string(user) + ")";
  return who + " listens on the instance socket " + address.path +
         " in place of this user's running Lockvale Desktop; nothing was sent to it. Not starting a second "
         "instance on " +
         directory + ", which is in use";
}

// The claim's end when the request settled it; nullopt when nobody answered.
std::optional<DataDirectoryClaim> askRunningInstance(const std::string& directory, const InstanceAddress& address) {
  ShowRequestResult asked = sendShowRequest(address, kAnswerLimit);
  switch (asked.outcome) {
    case ShowRequestResult::Outcome::Shown: return leave({});
    case ShowRequestResult::Outcome::ForeignListener:
      return DataDirectoryClaim{DataDirectoryClaim::Outcome::Refuse, std::nullopt,
                                foreignListenerNotice(directory, address, asked.listenerUser)};
    case ShowRequestResult::Outcome::NoAnswer: break;
  }
  return std::nullopt;
}

}  // namespace

DataDirectoryClaim claimDataDirectory(const std::string& directory, const InstanceAddress& address) {
  if (auto claim = runIfFree(InstanceLock::tryAcquire(directory))) return std::move(*claim);
  if (auto settled = askRunningInstance(directory, address)) return std::move(*settled);

  // A second round gives an instance that was starting or stopping time to answer or to release
  // the lock.
  std::this_thread::sleep_for(kRetryPause);
  if (auto claim = runIfFree(InstanceLock::tryAcquire(directory))) return std::move(*claim);
  if (auto settled = askRunningInstance(directory, address)) return std::move(*settled);
  return leave("another Lockvale Desktop is using " + directory);
}

}  // namespace lockvale::instance
