#include "mainwindow/LoadRetry.h"

#include <gio/gio.h>

#include <algorithm>
#include <utility>

#include "url/VaultDomain.h"

namespace lockvale::mainwindow {
namespace {

// The engine's own domains and codes (WebKitNetworkError, WebKitPolicyError),
// written out so that this file needs no engine header; the glue checks them
// against the engine's enums.
constexpr std::string_view kEngineNetworkDomain = "WebKitNetworkError";
constexpr std::string_view kEnginePolicyDomain = "WebKitPolicyError";
constexpr int kEngineNetworkFailed = 399;
constexpr int kEngineNetworkTransport = 300;
constexpr int kEngineNetworkCancelled = 302;

LoadFailureKind classifyIoError(int code) {
  switch (code) {
    case G_IO_ERROR_CANCELLED: return LoadFailureKind::Stopped;
    case G_IO_ERROR_TIMED_OUT:
    case G_IO_ERROR_HOST_NOT_FOUND:
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_NETWORK_UNREACHABLE:
    case G_IO_ERROR_CONNECTION_REFUSED:
    case G_IO_ERROR_PROXY_FAILED:
    case G_IO_ERROR_CONNECTION_CLOSED:
    case G_IO_ERROR_NOT_CONNECTED: return LoadFailureKind::Network;
    default: return LoadFailureKind::Other;
  }
}

LoadFailureKind classifyEngineNetworkError(int code) {
  switch (code) {
    case kEngineNetworkCancelled: return LoadFailureKind::Stopped;
    case kEngineNetworkFailed:
    case kEngineNetworkTransport: return LoadFailureKind::Network;
    default: return LoadFailureKind::Other;
  }
}

bool isVaultAddress(const url::Url& address, const std::string& vaultHost) {
  return address.protocol() == "https:" && url::isVaultDomainHost(address.hostname(), vaultHost);
}

}  // namespace

LoadFailureKind classifyLoadFailure(const LoadError& error) {
  if (error.domain == g_quark_to_string(G_IO_ERROR)) return classifyIoError(error.code);
  if (error.domain == g_quark_to_string(G_RESOLVER_ERROR)) {
    // Not found and a temporary failure are what a resolver says offline.
    return error.code == G_RESOLVER_ERROR_INTERNAL ? LoadFailureKind::Other : LoadFailureKind::Network;
  }
  if (error.domain == g_quark_to_string(G_TLS_ERROR)) return LoadFailureKind::Tls;
  if (error.domain == kEngineNetworkDomain) return classifyEngineNetworkError(error.code);
  if (error.domain == kEnginePolicyDomain) return LoadFailureKind::Stopped;
  return LoadFailureKind::Other;
}

LoadRetry::LoadRetry(std::string vaultHost) : vaultHost_(std::move(vaultHost)) {}

std::optional<LoadRetry::Delay> LoadRetry::loadFailed(const url::Url& address, LoadFailureKind kind) {
  if (kind == LoadFailureKind::Stopped) {
    // Whatever was shown stays shown (an error page too, for the user's
    // Reload); a stopped load is never taken up again by itself.
    state_ = State::Idle;
    return std::nullopt;
  }
  if (failedAddress_ != address.href()) failedAttempts_ = 0;
  failedAddress_ = address.href();
  if (kind != LoadFailureKind::Network || !isVaultAddress(address, vaultHost_)) {
    state_ = State::Idle;
    return std::nullopt;
  }
  state_ = State::Waiting;
  // 2 s, 4 s, 8 s, ... capped; the exponent is capped too, so it never overflows.
  const int doublings = std::min(failedAttempts_, 10);
  ++failedAttempts_;
  return std::min(Delay{kFirstDelay.count() << doublings}, kLongestDelay);
}

void LoadRetry::pageLoaded() {
  state_ = State::Idle;
  failedAddress_.reset();
  failedAttempts_ = 0;
}

std::string LoadRetry::startLoad() {
  state_ = State::Loading;
  return *failedAddress_;
}

std::optional<std::string> LoadRetry::delayElapsed() {
  if (state_ != State::Waiting) return std::nullopt;
  return startLoad();
}

std::optional<std::string> LoadRetry::networkChanged() {
  if (state_ != State::Waiting) return std::nullopt;
  failedAttempts_ = 0;
  return startLoad();
}

std::optional<std::string> LoadRetry::addressToReload() {
  if (!failedAddress_) return std::nullopt;
  return startLoad();
}

}  // namespace lockvale::mainwindow
