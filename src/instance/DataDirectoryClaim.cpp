#include "instance/DataDirectoryClaim.h"

#include <chrono>
#include <thread>

#include "instance/ShowRequestSender.h"

namespace lockvale::instance {
namespace {

constexpr std::chrono::seconds kAnswerLimit{3};
constexpr std::chrono::seconds kRetryPause{1};

// Held: run with it. Unavailable: run without one, as before the lock
// existed. Busy: none, someone else runs.
std::optional<DataDirectoryClaim> runIfFree(InstanceLock lock) {
  switch (lock.state()) {
    case InstanceLock::State::Held:
      return DataDirectoryClaim{DataDirectoryClaim::Outcome::Run, std::move(lock), {}};
    case InstanceLock::State::Unavailable:
      return DataDirectoryClaim{DataDirectoryClaim::Outcome::Run, std::nullopt,
                                lock.error() + "; starting without the one-instance check"};
    case InstanceLock::State::Busy:
      break;
  }
  return std::nullopt;
}

DataDirectoryClaim leave(std::string notice) {
  return DataDirectoryClaim{DataDirectoryClaim::Outcome::Leave, std::nullopt, std::move(notice)};
}

}  // namespace

DataDirectoryClaim claimDataDirectory(const std::string& directory, const InstanceAddress& address) {
  if (auto claim = runIfFree(InstanceLock::tryAcquire(directory))) return std::move(*claim);
  if (sendShowRequest(address, kAnswerLimit)) return leave({});

  std::this_thread::sleep_for(kRetryPause);
  if (auto claim = runIfFree(InstanceLock::tryAcquire(directory))) return std::move(*claim);
  if (sendShowRequest(address, kAnswerLimit)) return leave({});
  return leave("another Lockvale Desktop is using " + directory);
}

}  // namespace lockvale::instance
