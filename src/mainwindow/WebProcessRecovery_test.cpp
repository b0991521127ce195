/*
 * Drives WebProcessRecovery with parsed committed addresses and fixed time points, checking which
 * page comes back and when automatic reloads give way to asking the user.
 */
#include "mainwindow/WebProcessRecovery.h"

#include <gtest/gtest.h>

#include <vector>

namespace lockvale::mainwindow {
namespace {

using namespace std::chrono_literals;
using TimePoint = RateLimit::TimePoint;
using Action = RecoveryStep::Action;

// All times below are offsets from this default time point.
const TimePoint kStart{};

url::Url parsed(const char* text) {
  Result<url::Url> address = url::parse(text);
  EXPECT_TRUE(address) << text;
  return *address;
}

const char* kVaultUrl = "https://vault.lockvale.test/";

TEST(WebProcessRecovery, RestoresTheVaultUrlWhenNothingCommitted) {
  WebProcessRecovery recovery("vault.lockvale.test", kVaultUrl);
  RecoveryStep step = recovery.processTerminated(kStart);
  EXPECT_EQ(step.action, Action::Reload);
  EXPECT_EQ(step.address, kVaultUrl);
}

TEST(WebProcessRecovery, RestoresTheLastCommittedVaultDomainPage) {
  struct Case {
    std::vector<const char*> committed;
    const char* restored;
  };
  // Each case starts a fresh recovery, so the rate limit never interferes. A subdomain of the
  // vault host counts; a host that merely ends in the same letters does not.
  const std::vector<Case> cases = {
      {{"https://vault.lockvale.test/persist.html?x=1#top"}, "https://vault.lockvale.test/persist.html?x=1#top"},
      {{"https://vault.lockvale.test/a", "https://app.vault.lockvale.test/b"}, "https://app.vault.lockvale.test/b"},
      // Pages off the vault domain are never what comes back.
      {{"https://vault.lockvale.test/a", "about:blank"}, "https://vault.lockvale.test/a"},
      {{"https://vault.lockvale.test/a", "https://elsewhere.test/"}, "https://vault.lockvale.test/a"},
      {{"https://xvault.lockvale.test/"}, kVaultUrl},
  };
  for (const Case& c : cases) {
    WebProcessRecovery recovery("vault.lockvale.test", kVaultUrl);
    for (const char* address : c.committed) recovery.pageCommitted(parsed(address));
    // Both the step's address and pageToRestore are checked, as they must agree.
    EXPECT_EQ(recovery.processTerminated(kStart).address, c.restored);
    EXPECT_EQ(recovery.pageToRestore(), c.restored);
  }
}

TEST(WebProcessRecovery, AsksTheUserAfterThreeReloadsInAMinuteThenReloadsAgainLater) {
  WebProcessRecovery recovery("vault.lockvale.test", kVaultUrl);
  recovery.pageCommitted(parsed("https://vault.lockvale.test/second.html"));
  // Three terminations at 0, 1 and 2 s use up kAutomaticReloads within kPeriod. The fourth, at 3
  // s, asks the user but still carries the page to restore.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(recovery.processTerminated(kStart + i * 1s).action, Action::Reload);
  RecoveryStep asked = recovery.processTerminated(kStart + 3s);
  EXPECT_EQ(asked.action, Action::AskUser);
  EXPECT_EQ(asked.address, "https://vault.lockvale.test/second.html");
  // 61 s is over a minute past the first reload at 0 s, and Reload is expected again.
  EXPECT_EQ(recovery.processTerminated(kStart + 61s).action, Action::Reload);
}

}  // namespace
}  // namespace lockvale::mainwindow
