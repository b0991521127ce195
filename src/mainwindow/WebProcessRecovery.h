#pragma once
// What to do when the view's web process dies: reload the vault page it was
// showing, but not forever. A page that kills its process on every load
// would otherwise keep the engine in a crash loop, so after a few automatic
// reloads in a short time the user is asked instead.

#include <chrono>
#include <string>

#include "base/RateLimit.h"
#include "url/Url.h"

namespace lockvale::mainwindow {

struct RecoveryStep {
  enum class Action { Reload, AskUser };
  Action action;
  std::string address;  // the page to load, for either action
};

class WebProcessRecovery {
 public:
  static constexpr int kAutomaticReloads = 3;
  static constexpr std::chrono::minutes kPeriod{1};

  WebProcessRecovery(std::string vaultHost, std::string vaultUrl);

  // A load committed: vault pages become the page to come back to.
  void pageCommitted(const url::Url& address);
  // The web process ended at `now`.
  RecoveryStep processTerminated(RateLimit::TimePoint now);
  // The page the user's Reload brings back.
  const std::string& pageToRestore() const { return pageToRestore_; }

 private:
  std::string vaultHost_;
  std::string pageToRestore_;
  RateLimit limit_;
};

}  // namespace lockvale::mainwindow
