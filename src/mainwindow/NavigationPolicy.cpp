#include "mainwindow/NavigationPolicy.h"

#include <array>
#include <utility>

#include "base/Log.h"
#include "opener/HandedOffSchemes.h"
#include "url/VaultDomain.h"

namespace lockvale::mainwindow {
namespace {

// A page can make an address as long as it likes; the log keeps its start.
constexpr std::size_t kLoggedAddressLength = 300;

std::string loggedAddress(const std::string& address) {
  if (address.size() <= kLoggedAddressLength) return address;
  return address.substr(0, kLoggedAddressLength) + "...";
}

std::string reasonOf(RefusalOutcome outcome) {
  using opener::HandOffScheduler;
  switch (outcome) {
    case RefusalOutcome::HandedOff: return "handed to the desktop";
    case RefusalOutcome::Duplicate:
      return "not handed to the desktop: the same address was handed off less than " +
             std::to_string(HandOffScheduler::kDuplicateWindow.count()) + " s ago";
    case RefusalOutcome::RateLimited:
      return "not handed to the desktop: more than " + std::to_string(HandOffScheduler::kNonGestureLimit) +
             " hand-offs without a user gesture in " + std::to_string(HandOffScheduler::kNonGesturePeriod.count()) +
             " s";
    case RefusalOutcome::GesturesRateLimited:
      return "not handed to the desktop: more than " + std::to_string(HandOffScheduler::kGestureLimit) +
             " hand-offs of user gestures in " + std::to_string(HandOffScheduler::kGesturePeriod.count()) + " s";
    case RefusalOutcome::Busy:
      return "not handed to the desktop: no user gesture, and " + std::to_string(HandOffScheduler::kMaxStarting) +
             " launchers are starting";
    case RefusalOutcome::Stopped: return "not handed to the desktop: the program is ending";
    case RefusalOutcome::GestureUsedUp:
      return "not handed to the desktop: the user gesture that started it already opened an address";
    case RefusalOutcome::NotForTheDesktop: return "its scheme is never handed to the desktop";
  }
  return "";
}

}  // namespace

bool isDesktopHandOffScheme(std::string_view scheme) {
  for (const opener::HandedOffScheme& handedOff : opener::kHandedOffSchemes) {
    if (scheme == handedOff.scheme) return true;
  }
  return false;
}

RefusalOutcome refusalOutcomeOf(opener::HandOffAdmission admission) {
  switch (admission) {
    case opener::HandOffAdmission::Queued: return RefusalOutcome::HandedOff;
    case opener::HandOffAdmission::Duplicate: return RefusalOutcome::Duplicate;
    case opener::HandOffAdmission::RateLimited: return RefusalOutcome::RateLimited;
    case opener::HandOffAdmission::GesturesRateLimited: return RefusalOutcome::GesturesRateLimited;
    case opener::HandOffAdmission::Busy: return RefusalOutcome::Busy;
    case opener::HandOffAdmission::Stopped: return RefusalOutcome::Stopped;
  }
  return RefusalOutcome::Stopped;
}

std::string describeRefusal(const url::Url& destination, RefusalOutcome outcome) {
  const std::string address = outcome == RefusalOutcome::NotForTheDesktop
                                  ? "an address of the scheme " + destination.scheme() + ":"
                                  : loggedAddress(destination.href());
  return "navigation to " + address + " refused: outside the vault domain; " + reasonOf(outcome);
}

NavigationPolicy::NavigationPolicy(std::string vaultHost, HandOff handOff, SaveCheck startsSave)
    : vaultHost_(std::move(vaultHost)), handOff_(std::move(handOff)), startsSave_(std::move(startsSave)) {}

RefusalOutcome NavigationPolicy::handOff(const url::Url& destination, bool engineFlaggedGesture) {
  if (!isDesktopHandOffScheme(destination.scheme()) || !handOff_) return RefusalOutcome::NotForTheDesktop;
  const opener::GestureClaim claim = gestures_.claim(engineFlaggedGesture);
  if (claim == opener::GestureClaim::UsedUp) return RefusalOutcome::GestureUsedUp;
  return refusalOutcomeOf(handOff_(destination.href(), claim == opener::GestureClaim::User));
}

bool NavigationPolicy::decide(const url::Url& destination, bool engineFlaggedGesture) {
  // hostname() is empty for a URL without a host, which the rule refuses.
  if (url::isVaultDomainHost(destination.hostname(), vaultHost_)) return true;
  // A save goes on as a download, which the save dialog takes; the window
  // never shows such an address.
  switch (startsSave_ ? startsSave_(destination) : SaveAnswer::NotASave) {
    case SaveAnswer::Save: return true;
    case SaveAnswer::Refused: return false;
    case SaveAnswer::NotASave: break;
  }
  logDebug(describeRefusal(destination, handOff(destination, engineFlaggedGesture)));
  return false;
}

}  // namespace lockvale::mainwindow
