/*
 * Checks LoadRetry against GLib's error codes and against sequences of engine reports: each test
 * builds a fresh LoadRetry for the vault host, feeds it failures, timer ends, network changes or
 * committed pages in a set order, and checks the delays, the addresses to load and the waiting
 * flag it returns. The classification test covers the sorting of engine errors; the rest follow
 * one state machine from a failure through the wait, the load and the end of the retries.
 */
#include "mainwindow/LoadRetry.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <vector>

namespace lockvale::mainwindow {
namespace {

using namespace std::chrono_literals;
using Kind = LoadFailureKind;

// The page lies on this host, so its network failures qualify for a retry.
const char* kVaultHost = "vault.lockvale.test";
const char* kVaultPage = "https://vault.lockvale.test/";

// An address that does not parse is reported with its text, so a bad case in a table is named.
url::Url parsed(const char* text) {
  Result<url::Url> address = url::parse(text);
  EXPECT_TRUE(address) << text;
  return *address;
}

TEST(LoadFailure, IsSortedByWhatMayBeDoneAboutIt) {
  struct Case {
    const char* domain;
    int code;
    Kind kind;
  };
  // Errors are matched by domain name, so the table uses the names GLib registers for its quarks
  // rather than hard-coded strings.
  const std::string io = g_quark_to_string(G_IO_ERROR);
  const std::string resolver = g_quark_to_string(G_RESOLVER_ERROR);
  const std::string tls = g_quark_to_string(G_TLS_ERROR);
  const std::vector<Case> cases = {
      {io.c_str(), G_IO_ERROR_CONNECTION_REFUSED, Kind::Network},
      {io.c_str(), G_IO_ERROR_NETWORK_UNREACHABLE, Kind::Network},
      {io.c_str(), G_IO_ERROR_HOST_UNREACHABLE, Kind::Network},
      {io.c_str(), G_IO_ERROR_TIMED_OUT, Kind::Network},
      {io.c_str(), G_IO_ERROR_CONNECTION_CLOSED, Kind::Network},
      {io.c_str(), G_IO_ERROR_HOST_NOT_FOUND, Kind::Network},
      {io.c_str(), G_IO_ERROR_CANCELLED, Kind::Stopped},
      {io.c_str(), G_IO_ERROR_PERMISSION_DENIED, Kind::Other},
      {resolver.c_str(), G_RESOLVER_ERROR_NOT_FOUND, Kind::Network},
      {resolver.c_str(), G_RESOLVER_ERROR_TEMPORARY_FAILURE, Kind::Network},
      {resolver.c_str(), G_RESOLVER_ERROR_INTERNAL, Kind::Other},
      {tls.c_str(), G_TLS_ERROR_BAD_CERTIFICATE, Kind::Tls},
      {tls.c_str(), G_TLS_ERROR_HANDSHAKE, Kind::Tls},
      // The engine's own domains: failed and transport are network faults,
      // cancelled is a stop, an unknown scheme or a missing file is neither.
      {"WebKitNetworkError", 399, Kind::Network},
      {"WebKitNetworkError", 300, Kind::Network},
      {"WebKitNetworkError", 302, Kind::Stopped},
      {"WebKitNetworkError", 301, Kind::Other},
      {"WebKitNetworkError", 303, Kind::Other},
      {"WebKitPolicyError", 102, Kind::Stopped},
      {"soup-session-error-quark", 0, Kind::Other},
      {"", 0, Kind::Other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classifyLoadFailure(LoadError{c.domain, c.code}), c.kind) << c.domain << " " << c.code;
  }
}

// Each round fails, then lets the timer run out so the retry loads again; the next failure then
// doubles the delay: 2, 4, 8, 16, 32 s, then 64 s is capped to 60 s. The fortieth delay shows the
// cap still holds after many more doublings.
TEST(LoadRetry, BacksOffByDoublingUpToAMinute) {
  LoadRetry retry(kVaultHost);
  std::vector<LoadRetry::Delay> delays;
  for (int attempt = 0; attempt < 40; ++attempt) {
    std::optional<LoadRetry::Delay> delay = retry.loadFailed(parsed(kVaultPage), Kind::Network);
    ASSERT_TRUE(delay);
    delays.push_back(*delay);
    ASSERT_EQ(retry.delayElapsed(), kVaultPage);
  }
  const std::vector<LoadRetry::Delay> start = {2s, 4s, 8s, 16s, 32s, 60s, 60s};
  EXPECT_EQ(std::vector<LoadRetry::Delay>(delays.begin(), delays.begin() + 7), start);
  EXPECT_EQ(delays.back(), 60s);
}

// The host match takes subdomains (app.vault…) but not a longer label ending in the same text
// (xvault…), and only https.
TEST(LoadRetry, RetriesOnlyNetworkFailuresOfVaultDomainPages) {
  struct Case {
    const char* address;
    Kind kind;
    bool retried;
  };
  const std::vector<Case> cases = {
      {"https://vault.lockvale.test/", Kind::Network, true},
      {"https://vault.lockvale.test/items?x=1", Kind::Network, true},
      {"https://app.vault.lockvale.test/", Kind::Network, true},
      {"https://vault.lockvale.test/", Kind::Tls, false},
      {"https://vault.lockvale.test/", Kind::Stopped, false},
      {"https://vault.lockvale.test/", Kind::Other, false},
      {"http://vault.lockvale.test/", Kind::Network, false},
      {"https://elsewhere.test/", Kind::Network, false},
      {"https://xvault.lockvale.test/", Kind::Network, false},
      {"about:blank", Kind::Network, false},
  };
  // A fresh LoadRetry per case, so no earlier wait or attempt count leaks into the next.
  for (const Case& c : cases) {
    LoadRetry retry(kVaultHost);
    EXPECT_EQ(retry.loadFailed(parsed(c.address), c.kind).has_value(), c.retried) << c.address;
    EXPECT_EQ(retry.waiting(), c.retried) << c.address;
    // Neither the timer nor the network brings back what is not retried.
    EXPECT_EQ(retry.networkChanged().has_value(), c.retried) << c.address;
  }
}

// Each wait yields one load: once the timer has given the address, the state is loading, so a
// second timer end or a network change gives nothing.
TEST(LoadRetry, LoadsOnceForEachWaitAndNotWhileALoadIsUnderWay) {
  LoadRetry retry(kVaultHost);
  ASSERT_TRUE(retry.loadFailed(parsed(kVaultPage), Kind::Network));
  EXPECT_EQ(retry.delayElapsed(), kVaultPage);
  // The retry is loading: a late timer or a network change must not start a second load.
  EXPECT_EQ(retry.delayElapsed(), std::nullopt);
  EXPECT_EQ(retry.networkChanged(), std::nullopt);
  EXPECT_FALSE(retry.waiting());
}

// Four fail-and-load rounds use 2, 4, 8 and 16 s, so the fifth failure waits 32 s; the network
// coming back loads at once, and the next failure starts again at 2 s.
TEST(LoadRetry, TheNetworkComingBackLoadsAtOnceAndStartsTheBackOffOver) {
  LoadRetry retry(kVaultHost);
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(retry.loadFailed(parsed(kVaultPage), Kind::Network));
    ASSERT_TRUE(retry.delayElapsed());
  }
  EXPECT_EQ(retry.loadFailed(parsed(kVaultPage), Kind::Network), 32s);
  EXPECT_EQ(retry.networkChanged(), kVaultPage);
  EXPECT_EQ(retry.loadFailed(parsed(kVaultPage), Kind::Network), 2s);
}

// A committed page clears the wait, the pending address and the reload address, and resets the
// attempt count.
TEST(LoadRetry, ALoadedPageEndsTheRetries) {
  LoadRetry retry(kVaultHost);
  ASSERT_TRUE(retry.loadFailed(parsed(kVaultPage), Kind::Network));
  retry.pageLoaded();
  EXPECT_FALSE(retry.waiting());
  EXPECT_EQ(retry.delayElapsed(), std::nullopt);
  EXPECT_EQ(retry.networkChanged(), std::nullopt);
  EXPECT_EQ(retry.addressToReload(), std::nullopt);
  // A later failure starts from the first delay again.
  EXPECT_EQ(retry.loadFailed(parsed(kVaultPage), Kind::Network), 2s);
}

// After 2 s and then 4 s for the vault page, a failure of another address starts at 2 s, and the
// timer then loads that address, not the first.
TEST(LoadRetry, AnotherAddressStartsItsOwnBackOff) {
  LoadRetry retry(kVaultHost);
  ASSERT_TRUE(retry.loadFailed(parsed(kVaultPage), Kind::Network));
  ASSERT_TRUE(retry.delayElapsed());
  ASSERT_EQ(retry.loadFailed(parsed(kVaultPage), Kind::Network), 4s);
  EXPECT_EQ(retry.loadFailed(parsed("https://vault.lockvale.test/other"), Kind::Network), 2s);
  EXPECT_EQ(retry.delayElapsed(), "https://vault.lockvale.test/other");
}

// A stopped load leaves the engine's error page for the earlier failure on screen, so the wait
// ends but Reload still returns that page.
TEST(LoadRetry, AStoppedLoadEndsTheWaitButReloadStillFindsTheFailedPage) {
  LoadRetry retry(kVaultHost);
  ASSERT_TRUE(retry.loadFailed(parsed(kVaultPage), Kind::Network));
  EXPECT_EQ(retry.loadFailed(parsed("https://vault.lockvale.test/next"), Kind::Stopped), std::nullopt);
  EXPECT_FALSE(retry.waiting());
  EXPECT_EQ(retry.delayElapsed(), std::nullopt);
  EXPECT_EQ(retry.addressToReload(), kVaultPage);
}

// Reload returns the failed address for every kind of failure, even those never retried, and
// nothing before any failure.
TEST(LoadRetry, ReloadLoadsTheFailedAddressWhateverTheFailure) {
  struct Case {
    const char* address;
    Kind kind;
  };
  const std::vector<Case> cases = {
      {"https://vault.lockvale.test/a", Kind::Network},
      {"https://vault.lockvale.test/b", Kind::Tls},
      {"https://vault.lockvale.test/c", Kind::Other},
  };
  for (const Case& c : cases) {
    LoadRetry retry(kVaultHost);
    EXPECT_EQ(retry.addressToReload(), std::nullopt);
    retry.loadFailed(parsed(c.address), c.kind);
    EXPECT_EQ(retry.addressToReload(), c.address);
    // The user's reload replaces the pending retry.
    EXPECT_FALSE(retry.waiting());
    EXPECT_EQ(retry.delayElapsed(), std::nullopt);
  }
}

}  // namespace
}  // namespace lockvale::mainwindow
