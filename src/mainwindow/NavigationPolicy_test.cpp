#include "mainwindow/NavigationPolicy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "webview/NavigationDecision.h"

namespace lockvale::mainwindow {
namespace {

const std::string kVaultHost = "vault.lockvale.test";

// One navigation decision: the address as the web engine gives it, whether
// it proceeds, and what (if anything) is handed to the desktop.
struct DecideCase {
  const char* address;
  bool proceeds;
  std::optional<std::string> handedOff;
};

void PrintTo(const DecideCase& c, std::ostream* out) { *out << c.address; }

class DecideTable : public ::testing::TestWithParam<DecideCase> {};

// The engine's gesture flag, and whether a press reached the view first:
// only a flagged hand-off after a press goes as the user's.
struct GestureSituation {
  bool pressed;
  bool flagged;
  bool handedOffAsGesture;
};

TEST_P(DecideTable, VerdictAndHandOff) {
  const DecideCase& c = GetParam();
  const Result<url::Url> destination = url::parse(c.address);
  ASSERT_TRUE(destination.ok()) << destination.error().text;
  for (const GestureSituation situation :
       {GestureSituation{false, false, false}, GestureSituation{true, true, true}, GestureSituation{false, true, false},
        GestureSituation{true, false, false}}) {
    std::vector<std::pair<std::string, bool>> handedOff;
    NavigationPolicy policy(kVaultHost, [&](std::string address, bool gesture) {
      handedOff.emplace_back(std::move(address), gesture);
      return opener::HandOffAdmission::Queued;
    });
    if (situation.pressed) policy.userInputArrived();

    EXPECT_EQ(policy.decide(*destination, situation.flagged), c.proceeds) << c.address;
    // At most one launch per decision, exactly the serialised address, and
    // whether it counts as the user's, for the hand-off's limits.
    std::vector<std::pair<std::string, bool>> expected;
    if (c.handedOff) expected.emplace_back(*c.handedOff, situation.handedOffAsGesture);
    EXPECT_EQ(handedOff, expected) << c.address << " pressed " << situation.pressed << " flagged " << situation.flagged;
  }
}

INSTANTIATE_TEST_SUITE_P(VaultDomain, DecideTable,
                         ::testing::Values(DecideCase{"https://vault.lockvale.test", true, std::nullopt},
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
        DecideCase{"https://vault.lockvale.test.evil.test/", false, "https://vault.lockvale.test.evil.test/"},
        DecideCase{"https://vault.lockvale.test./", false, "https://vault.lockvale.test./"},
        // User-info spelling the vault host: the real host decides.
        DecideCase{"https://vault.lockvale.test@evil.test/", false, "https://vault.lockvale.test@evil.test/"},
        // No host, even though the text names the vault host.
        DecideCase{"mailto:someone@vault.lockvale.test", false, "mailto:someone@vault.lockvale.test"},
        DecideCase{"MAILTO:someone@elsewhere.test?subject=Hi", false, "mailto:someone@elsewhere.test?subject=Hi"},
        DecideCase{"tel:+1-555-0100", false, "tel:+1-555-0100"}));

// Refused in the window and opened by nobody: a page must not get local
// files or arbitrary scheme handlers opened by the desktop.
INSTANTIATE_TEST_SUITE_P(RefusedOnly, DecideTable,
                         ::testing::Values(DecideCase{"file:///etc/passwd", false, std::nullopt},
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

// One press admits one hand-off as the user's: the navigations that one click
// sets off (forty frames added by its handler) get no more. Each step: a
// press, or a flagged or unflagged refused navigation and what it becomes.
struct GestureStep {
  enum Kind { Press, Flagged, Unflagged } kind;
  // For navigations: handed off (as the user's or not), or dropped.
  enum Result { None, AsGesture, AsPage, Dropped } expected = None;
};

struct GestureScenario {
  const char* name;
  std::vector<GestureStep> steps;
};

void PrintTo(const GestureScenario& s, std::ostream* out) { *out << s.name; }

class GestureTable : public ::testing::TestWithParam<GestureScenario> {};

TEST_P(GestureTable, OnePressAdmitsOneHandOff) {
  std::vector<bool> handedOff;
  NavigationPolicy policy(kVaultHost, [&](std::string, bool gesture) {
    handedOff.push_back(gesture);
    return opener::HandOffAdmission::Queued;
  });
  const Result<url::Url> external = url::parse("https://elsewhere.test/");
  ASSERT_TRUE(external.ok());
  int index = 0;
  for (const GestureStep& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(index++));
    if (step.kind == GestureStep::Press) {
      policy.userInputArrived();
      continue;
    }
    handedOff.clear();
    EXPECT_FALSE(policy.decide(*external, step.kind == GestureStep::Flagged));
    switch (step.expected) {
      case GestureStep::AsGesture: EXPECT_EQ(handedOff, std::vector<bool>{true}); break;
      case GestureStep::AsPage: EXPECT_EQ(handedOff, std::vector<bool>{false}); break;
      default: EXPECT_TRUE(handedOff.empty()); break;
    }
  }
}

using G = GestureStep;
const G kPress{G::Press};
const G kFlaggedAsGesture{G::Flagged, G::AsGesture};
const G kFlaggedDropped{G::Flagged, G::Dropped};
const G kFlaggedAsPage{G::Flagged, G::AsPage};
const G kUnflagged{G::Unflagged, G::AsPage};

INSTANTIATE_TEST_SUITE_P(
    Gestures, GestureTable,
    ::testing::Values(
        GestureScenario{"one_click_many_flagged_navigations_one_hand_off",
                        {kPress, kFlaggedAsGesture, kFlaggedDropped, kFlaggedDropped, kFlaggedDropped}},
        GestureScenario{"each_press_admits_its_own", {kPress, kFlaggedAsGesture, kPress, kFlaggedAsGesture}},
        // Two presses before the navigation still admit one: the press is a
        // flag, not a count.
        GestureScenario{"presses_do_not_add_up", {kPress, kPress, kFlaggedAsGesture, kFlaggedDropped}},
        // Flagged without any press seen (an automation session's input):
        // a page's own hand-off, under the page limits.
        GestureScenario{"flagged_without_a_press_is_the_pages", {kFlaggedAsPage, kFlaggedAsPage}},
        // A page's own navigation does not spend the user's press.
        GestureScenario{"unflagged_leaves_the_press_for_the_click", {kPress, kUnflagged, kFlaggedAsGesture}},
        GestureScenario{"unflagged_after_a_spent_gesture_is_still_the_pages",
                        {kPress, kFlaggedAsGesture, kUnflagged, kFlaggedDropped}}),
    [](const auto& info) { return std::string(info.param.name); });

// A navigation on the vault domain is no hand-off and leaves the press.
TEST(GestureTable, AVaultNavigationDoesNotSpendThePress) {
  std::vector<bool> handedOff;
  NavigationPolicy policy(kVaultHost, [&](std::string, bool gesture) {
    handedOff.push_back(gesture);
    return opener::HandOffAdmission::Queued;
  });
  policy.userInputArrived();
  EXPECT_TRUE(policy.decide(*url::parse("https://vault.lockvale.test/next"), true));
  EXPECT_FALSE(policy.decide(*url::parse("https://elsewhere.test/"), true));
  EXPECT_EQ(handedOff, std::vector<bool>{true});
}

struct RefusalTextCase {
  std::string address;
  RefusalOutcome outcome;
  std::string line;
};

void PrintTo(const RefusalTextCase& c, std::ostream* out) { *out << c.address; }

class RefusalText : public ::testing::TestWithParam<RefusalTextCase> {};

TEST_P(RefusalText, NamesTheAddressAndTheReason) {
  const Result<url::Url> destination = url::parse(GetParam().address);
  ASSERT_TRUE(destination.ok());
  EXPECT_EQ(describeRefusal(*destination, GetParam().outcome), GetParam().line);
}

const std::string kRefused = "navigation to https://elsewhere.test/a refused: outside the vault domain; ";

INSTANTIATE_TEST_SUITE_P(
    Lines, RefusalText,
    ::testing::Values(
        RefusalTextCase{"https://elsewhere.test/a", RefusalOutcome::HandedOff, kRefused + "handed to the desktop"},
        RefusalTextCase{"https://elsewhere.test/a", RefusalOutcome::Duplicate,
                        kRefused + "not handed to the desktop: the same address was handed off less than 2 s ago"},
        RefusalTextCase{"https://elsewhere.test/a", RefusalOutcome::RateLimited,
                        kRefused + "not handed to the desktop: more than 5 hand-offs without a user gesture in 10 s"},
        RefusalTextCase{"https://elsewhere.test/a", RefusalOutcome::GesturesRateLimited,
                        kRefused + "not handed to the desktop: more than 6 hand-offs of user gestures in 10 s"},
        RefusalTextCase{"https://elsewhere.test/a", RefusalOutcome::Busy,
                        kRefused + "not handed to the desktop: no user gesture, and 3 launchers are starting"},
        RefusalTextCase{"https://elsewhere.test/a", RefusalOutcome::Stopped,
                        kRefused + "not handed to the desktop: the program is ending"},
        RefusalTextCase{
            "https://elsewhere.test/a", RefusalOutcome::GestureUsedUp,
            kRefused + "not handed to the desktop: the user gesture that started it already opened an address"},
        // Page content must not reach the log: only the scheme is named.
        RefusalTextCase{"data:text/html,<script>secret</script>", RefusalOutcome::NotForTheDesktop,
                        "navigation to an address of the scheme data: refused: outside the vault domain; its scheme is "
                        "never handed to the desktop"},
        RefusalTextCase{"https://elsewhere.test/?q=" + std::string(400, 'x'), RefusalOutcome::HandedOff,
                        "navigation to https://elsewhere.test/?q=" + std::string(300 - 26, 'x') +
                            "... refused: outside the vault domain; handed to the desktop"}));

TEST(DesktopHandOffScheme, ExactSchemeNames) {
  for (const char* scheme : {"http", "https", "mailto", "tel"}) {
    EXPECT_TRUE(isDesktopHandOffScheme(scheme)) << scheme;
  }
  for (const char* scheme : {"", "HTTP", "file", "ftp", "httpx", "tels", "mail", "sms"}) {
    EXPECT_FALSE(isDesktopHandOffScheme(scheme)) << scheme;
  }
}

// A request for a new window (a link with target _blank, window.open) goes
// through the gate as the engine hands it over: the one place that decides.
// An address outside the vault domain is handed off exactly once, a vault
// address is not, and no request opens a second window.
struct NewWindowCase {
  const char* name;
  const char* uri;
  std::vector<std::string> handedOff;
};

void PrintTo(const NewWindowCase& c, std::ostream* out) { *out << c.name; }

class NewWindowGate : public ::testing::TestWithParam<NewWindowCase> {};

TEST_P(NewWindowGate, HandsOffWhatLeavesTheVaultDomainAndOpensNothing) {
  const NewWindowCase& c = GetParam();
  std::vector<std::string> handedOff;
  NavigationPolicy policy(kVaultHost, [&](std::string address, bool) {
    handedOff.push_back(std::move(address));
    return opener::HandOffAdmission::Queued;
  });
  const webview::NavigationHandler gate = [&policy](const url::Url& destination, bool gesture) {
    return policy.decide(destination, gesture);
  };
  policy.userInputArrived();
  EXPECT_EQ(webview::judgeNavigation(c.uri, webview::NavigationRequest::NewWindow, true, gate),
            webview::NavigationVerdict::Ignore);
  EXPECT_EQ(handedOff, c.handedOff);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewWindowGate,
    ::testing::Values(
        NewWindowCase{"ExternalAddress", "https://elsewhere.test/popup?a=1", {"https://elsewhere.test/popup?a=1"}},
        NewWindowCase{"ExternalAddressNormalised", "HTTPS://Elsewhere.TEST:443/a/../b", {"https://elsewhere.test/b"}},
        NewWindowCase{"MailAddress", "mailto:someone@example.test", {"mailto:someone@example.test"}},
        NewWindowCase{"VaultAddress", "https://vault.lockvale.test/second.html", {}},
        NewWindowCase{"VaultSubdomain", "https://deep.app.vault.lockvale.test/x", {}},
        NewWindowCase{
            "VaultHostAsTailOfALongerName", "https://xvault.lockvale.test/", {"https://xvault.lockvale.test/"}},
        NewWindowCase{"SchemeNeverHandedOff", "data:text/html,x", {}}, NewWindowCase{"BlankPage", "about:blank", {}},
        NewWindowCase{"Unparsable", "https://exa mple.test/", {}}, NewWindowCase{"NoAddress", nullptr, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The save path answers for the addresses with which a page saves a file;
// the gate decides everything else as before.
TEST(NavigationPolicySaves, ASaveProceedsARefusedOneStopsAndNeitherIsHandedOff) {
  std::vector<std::string> handedOff;
  std::vector<std::string> asked;
  NavigationPolicy policy(
      kVaultHost,
      [&](std::string address, bool) {
        handedOff.push_back(std::move(address));
        return opener::HandOffAdmission::Queued;
      },
      [&](const url::Url& destination) {
        asked.push_back(destination.href());
        if (destination.href() == "blob:https://vault.lockvale.test/1") return NavigationPolicy::SaveAnswer::Save;
        if (destination.scheme() == "data") return NavigationPolicy::SaveAnswer::Refused;
        return NavigationPolicy::SaveAnswer::NotASave;
      });
  EXPECT_TRUE(policy.decide(url::parse("blob:https://vault.lockvale.test/1").value(), false));
  EXPECT_FALSE(policy.decide(url::parse("data:,x").value(), false));
  EXPECT_FALSE(policy.decide(url::parse("blob:https://app.vault.lockvale.test/2").value(), false));
  EXPECT_FALSE(policy.decide(url::parse("https://elsewhere.test/").value(), false));
  EXPECT_TRUE(policy.decide(url::parse("https://vault.lockvale.test/x").value(), false));
  EXPECT_EQ(handedOff, std::vector<std::string>{"https://elsewhere.test/"});
  // The vault domain is never put to the save path.
  EXPECT_EQ(asked, (std::vector<std::string>{"blob:https://vault.lockvale.test/1", "data:,x",
                                             "blob:https://app.vault.lockvale.test/2", "https://elsewhere.test/"}));
}

}  // namespace
}  // namespace lockvale::mainwindow
