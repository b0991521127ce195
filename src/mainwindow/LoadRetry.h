#pragma once
// When the vault page could not be loaded because the network was not there
// (the program started before the network, the vault server was down), load
// it again by itself: after a back-off that doubles from 2 s up to 60 s, and
// at once when the network comes back. Only network failures of the main
// frame on the vault domain are retried: a load that was stopped (by the
// page, the user or the navigation policy) is not, and neither is a TLS
// failure, which must stay refused rather than be tried until it passes.
// The engine's own error page stays on screen meanwhile.
//
// Pure: the caller reports what the engine did and keeps the timer.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "url/Url.h"

namespace lockvale::mainwindow {

// A failed load's error as the engine gives it: the name of its GLib error
// domain and its code.
struct LoadError {
  std::string_view domain;
  int code = 0;
};

enum class LoadFailureKind {
  Network,  // no route, refused, reset, name not found, timed out: worth another try
  Stopped,  // cancelled or interrupted; the previous page stays
  Tls,      // the certificate or the handshake was refused
  Other,    // anything else the engine could not show (unknown scheme, bad answer)
};

LoadFailureKind classifyLoadFailure(const LoadError& error);

class LoadRetry {
 public:
  using Delay = std::chrono::milliseconds;
  static constexpr Delay kFirstDelay{2000};
  static constexpr Delay kLongestDelay{60000};

  explicit LoadRetry(std::string vaultHost);

  // The main frame's load of `address` failed. Returns how long to wait
  // before the address is loaded again, or nothing when it is not retried.
  std::optional<Delay> loadFailed(const url::Url& address, LoadFailureKind kind);
  // A document from the network committed: no more retries.
  void pageLoaded();
  // The back-off ran out: the address to load now, if still waiting.
  std::optional<std::string> delayElapsed();
  // The network became available or changed: the address to load now, if
  // waiting. The back-off starts over from its first delay.
  std::optional<std::string> networkChanged();
  // What the user's Reload loads: the address whose load failed (the view
  // shows the engine's error page for it), or nothing: reload the page.
  std::optional<std::string> addressToReload();

  bool waiting() const { return state_ == State::Waiting; }

 private:
  enum class State { Idle, Waiting, Loading };

  std::string startLoad();

  std::string vaultHost_;
  State state_ = State::Idle;
  // Set while the view shows an error page for this address.
  std::optional<std::string> failedAddress_;
  int failedAttempts_ = 0;
};

}  // namespace lockvale::mainwindow
