#include "mainwindow/NavigationPolicy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>
#include <utility>

namespace lockvale::mainwindow {
namespace {

const std::string kVaultHost = "vault.lockvale.test";

struct HostCase {
  const char* host;
  bool inside;
};

void PrintTo(const HostCase& c, std::ostream* out) { *out << '"' << c.host << '"'; }

class VaultDomainHostTable : public ::testing::TestWithParam<HostCase> {};

TEST_P(VaultDomainHostTable, ExactByteRule) {
  EXPECT_EQ(isVaultDomainHost(GetParam().host, kVaultHost), GetParam().inside)
      << "host \"" << GetParam().host << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, VaultDomainHostTable,
    ::testing::Values(
        HostCase{"vault.lockvale.test", true},
        HostCase{"a.vault.lockvale.test", true},
        HostCase{"x.y.z.vault.lockvale.test", true},
        // Longer by only the dot: still "ends with . + vault host".
        HostCase{".vault.lockvale.test", true},
        // The vault host as the tail of a longer label.
        HostCase{"evilvault.lockvale.test", false},
        HostCase{"a-vault.lockvale.test", false},
        // The vault host followed by more labels.
        HostCase{"vault.lockvale.test.evil.test", false},
        // A fully qualified spelling with a trailing dot.
        HostCase{"vault.lockvale.test.", false},
        HostCase{"", false},
        HostCase{"lockvale.test", false},
        HostCase{"ault.lockvale.test", false},
        HostCase{"vault.lockvale.tes", false},
        // Case-sensitive: lowering is the URL parser's job.
        HostCase{"VAULT.lockvale.test", false},
        HostCase{"127.0.0.1", false},
        HostCase{"[::1]", false}));

// One navigation decision: the address as the web engine gives it, whether
// it proceeds, and what (if anything) is handed to the desktop.
struct DecideCase {
  const char* address;
  bool proceeds;
  std::optional<std::string> handedOff;
};

void PrintTo(const DecideCase& c, std::ostream* out) { *out << c.address; }

class DecideTable : public ::testing::TestWithParam<DecideCase> {};

TEST_P(DecideTable, VerdictAndHandOff) {
  const DecideCase& c = GetParam();
  const Result<url::Url> destination = url::parse(c.address);
  ASSERT_TRUE(destination.ok()) << destination.error().text;
  for (const bool userGesture : {false, true}) {
    std::vector<std::pair<std::string, bool>> handedOff;
    const NavigationPolicy policy(kVaultHost, [&](std::string address, bool gesture) {
      handedOff.emplace_back(std::move(address), gesture);
    });

    EXPECT_EQ(policy.decide(*destination, userGesture), c.proceeds) << c.address;
    // At most one launch per decision, exactly the serialised address, and
    // whether the user started it, for the hand-off's rate limit.
    std::vector<std::pair<std::string, bool>> expected;
    if (c.handedOff) expected.emplace_back(*c.handedOff, userGesture);
    EXPECT_EQ(handedOff, expected) << c.address;
  }
}

INSTANTIATE_TEST_SUITE_P(
    VaultDomain, DecideTable,
    ::testing::Values(
        DecideCase{"https://vault.lockvale.test", true, std::nullopt},
        DecideCase{"https://vault.lockvale.test/items?q=1#top", true, std::nullopt},
        DecideCase{"https://a.b.vault.lockvale.test/", true, std::nullopt},
        // Port, scheme and user-info play no part.
        DecideCase{"https://vault.lockvale.test:8443/", true, std::nullopt},
        DecideCase{"http://vault.lockvale.test/", true, std::nullopt},
        DecideCase{"wss://vault.lockvale.test/socket", true, std::nullopt},
        DecideCase{"https://user:secret@vault.lockvale.test/", true, std::nullopt},
        // The parser lowers the host before the byte comparison.
        DecideCase{"HTTPS://VAULT.LockVale.Test/Path", true, std::nullopt}));

INSTANTIATE_TEST_SUITE_P(
    HandedToDesktop, DecideTable,
    ::testing::Values(
        DecideCase{"https://elsewhere.test/", false, "https://elsewhere.test/"},
        // The serialisation is handed off, not the engine's raw text.
        DecideCase{"HTTPS://Elsewhere.TEST/a b", false, "https://elsewhere.test/a%20b"},
        DecideCase{"http://elsewhere.test:8080/x", false, "http://elsewhere.test:8080/x"},
        DecideCase{"https://evilvault.lockvale.test/", false, "https://evilvault.lockvale.test/"},
        DecideCase{"https://vault.lockvale.test.evil.test/", false,
                   "https://vault.lockvale.test.evil.test/"},
        DecideCase{"https://vault.lockvale.test./", false, "https://vault.lockvale.test./"},
        // User-info spelling the vault host: the real host decides.
        DecideCase{"https://vault.lockvale.test@evil.test/", false,
                   "https://vault.lockvale.test@evil.test/"},
        // No host, even though the text names the vault host.
        DecideCase{"mailto:someone@vault.lockvale.test", false, "mailto:someone@vault.lockvale.test"},
        DecideCase{"MAILTO:someone@elsewhere.test?subject=Hi", false,
                   "mailto:someone@elsewhere.test?subject=Hi"},
        DecideCase{"tel:+1-555-0100", false, "tel:+1-555-0100"}));

// Refused in the window and opened by nobody: a page must not get local
// files or arbitrary scheme handlers opened by the desktop.
INSTANTIATE_TEST_SUITE_P(
    RefusedOnly, DecideTable,
    ::testing::Values(
        DecideCase{"file:///etc/passwd", false, std::nullopt},
        DecideCase{"file://elsewhere.test/share/x", false, std::nullopt},
        DecideCase{"data:text/html,<b>hi</b>", false, std::nullopt},
        DecideCase{"blob:https://vault.lockvale.test/6f1c2a", false, std::nullopt},
        DecideCase{"blob:https://elsewhere.test/6f1c2a", false, std::nullopt},
        DecideCase{"about:blank", false, std::nullopt},
        DecideCase{"javascript:alert(1)", false, std::nullopt},
        DecideCase{"ms-settings:privacy", false, std::nullopt},
        DecideCase{"custom-scheme://elsewhere.test/run", false, std::nullopt},
        DecideCase{"ftp://elsewhere.test/file", false, std::nullopt},
        DecideCase{"wss://elsewhere.test/socket", false, std::nullopt},
        // A scheme that merely starts like an admitted one.
        DecideCase{"https-evil://elsewhere.test/", false, std::nullopt},
        DecideCase{"telnet://elsewhere.test/", false, std::nullopt}));

TEST(DesktopHandOffScheme, ExactSchemeNames) {
  for (const char* scheme : {"http", "https", "mailto", "tel"}) {
    EXPECT_TRUE(isDesktopHandOffScheme(scheme)) << scheme;
  }
  for (const char* scheme : {"", "HTTP", "file", "ftp", "httpx", "tels", "mail", "sms"}) {
    EXPECT_FALSE(isDesktopHandOffScheme(scheme)) << scheme;
  }
}

}  // namespace
}  // namespace lockvale::mainwindow
