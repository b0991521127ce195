/*
 * Tests request admission at two levels. Parameterised cases run judgeRequest against the
 * program's own table, built by buildPagePermissionSet, for combinations of address, key and
 * window label. Hand-built tables then exercise admit directly: denied keys, filtering of grants
 * by origin, matching by label alone, labels and keys with NUL bytes, and checked application
 * commands. A last set of cases pins down how splitCommandKey splits keys.
 */
#include "permissions/Admission.h"

#include <gtest/gtest.h>

#include "permissions/TestOrigins_test.h"

namespace lockvale::permissions {
namespace {

using testing::parsedUrl;
using testing::vaultRule;

// The program's own table, built once.
const PagePermissionSet& programTable() {
  // Built once by a static lambda. A failed build is recorded as a test failure and replaced with
  // an empty table, so the cases that follow fail on their verdicts instead of crashing.
  static const PagePermissionSet set = [] {
    Result<PagePermissionSet> built = buildPagePermissionSet();
    EXPECT_TRUE(built.ok());
    return built.ok() ? *built : PagePermissionSet{};
  }();
  return set;
}

// One request, with the outcome and failure text expected for it; errorText is "" when the request
// is dispatched.
struct RequestCase {
  const char* address;
  const char* key;
  const char* windowLabel;
  Enforcement outcome;
  const char* errorText;
};

// Lets gtest name the failing case by its address, key and window in the output.
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.address << " " << c.key << " in " << c.windowLabel; }

class JudgeRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(JudgeRequestTest, DecidesFromAddressKeyAndLabel) {
  const RequestCase& c = GetParam();
  const RequestOrigin origin = classifyOrigin(parsedUrl(c.address), vaultRule());
  // The same label is passed as both the window label and the web-view label, so either pattern
  // list of a grant can match it.
  const RequestVerdict verdict = judgeRequest(programTable(), c.key, c.windowLabel, c.windowLabel, origin);
  EXPECT_EQ(verdict.outcome, c.outcome) << c.address << " " << c.key;
  EXPECT_EQ(verdict.errorText, c.errorText);
  // A dispatched family command other than channel/fetch must carry exactly one grant, scoped to
  // window "main"; channel/fetch and refusals carry none.
  if (verdict.outcome == Enforcement::Dispatch && std::string_view(c.key) != kChannelFetchKey) {
    ASSERT_EQ(verdict.grants.size(), 1u);
    EXPECT_EQ(verdict.grants[0].windowLabelPatterns, std::vector<std::string>{"main"});
  } else {
    EXPECT_TRUE(verdict.grants.empty());
  }
}

constexpr Enforcement kDispatch = Enforcement::Dispatch;
constexpr Enforcement kNotAllowed = Enforcement::NotAllowed;
constexpr Enforcement kNotFound = Enforcement::NotFound;

// Some expected results follow from splitCommandKey: "app/" and "app/name/extra" are family keys
// that the table refuses, "APP/name" shows that keys are case-sensitive, and "" and "/app/name"
// are application commands, which give NotFound. The empty key yields a double space in its
// failure text.
INSTANTIATE_TEST_SUITE_P(
    VaultPages, JudgeRequestTest,
    ::testing::Values(
        // Local pages in "main": the admitted commands run.
        RequestCase{"https://vault.lockvale.test/", "app/name", "main", kDispatch, ""},
        RequestCase{"https://vault.lockvale.test/", "app/version", "main", kDispatch, ""},
        RequestCase{"https://vault.lockvale.test/deep/path?q#f", "app/identifier", "main", kDispatch, ""},
        RequestCase{"https://vault.lockvale.test/", "opener/open", "main", kDispatch, ""},
        RequestCase{"https://vault.lockvale.test:443/", "window/toggle_maximize", "main", kDispatch, ""},
        RequestCase{"lvipc://localhost/", "path/join", "main", kDispatch, ""},
        RequestCase{"lvasset://localhost/", "event/listen", "main", kDispatch, ""},
        // Local pages asking for what the table leaves out.
        RequestCase{"https://vault.lockvale.test/", "window/close", "main", kNotAllowed,
                    "Command window/close not allowed by ACL"},
        RequestCase{"https://vault.lockvale.test/", "window/hide", "main", kNotAllowed,
                    "Command window/hide not allowed by ACL"},
        RequestCase{"https://vault.lockvale.test/", "window/set_title", "main", kNotAllowed,
                    "Command window/set_title not allowed by ACL"},
        RequestCase{"https://vault.lockvale.test/", "window/start_dragging", "main", kNotAllowed,
                    "Command window/start_dragging not allowed by ACL"},
        RequestCase{"https://vault.lockvale.test/", "webview/set_webview_zoom", "main", kNotAllowed,
                    "Command webview/set_webview_zoom not allowed by ACL"},
        RequestCase{"https://vault.lockvale.test/", "opener/execute", "main", kNotAllowed,
                    "Command opener/execute not allowed by ACL"},
        RequestCase{"https://vault.lockvale.test/", "shell/spawn", "main", kNotAllowed,
                    "Command shell/spawn not allowed by ACL"},
        RequestCase{"https://vault.lockvale.test/", "app/", "main", kNotAllowed, "Command app/ not allowed by ACL"},
        RequestCase{"https://vault.lockvale.test/", "app/name/extra", "main", kNotAllowed,
                    "Command app/name/extra not allowed by ACL"},
        RequestCase{"https://vault.lockvale.test/", "APP/name", "main", kNotAllowed,
                    "Command APP/name not allowed by ACL"},
        // A local page in another window gets nothing.
        RequestCase{"https://vault.lockvale.test/", "app/name", "main2", kNotAllowed,
                    "Command app/name not allowed by ACL"},
        RequestCase{"https://vault.lockvale.test/", "app/name", "", kNotAllowed, "Command app/name not allowed by ACL"},
        // Remote pages get no family command.
        RequestCase{"https://sub.vault.lockvale.test/", "opener/open", "main", kNotAllowed,
                    "Command opener/open not allowed by ACL"},
        RequestCase{"https://sub.vault.lockvale.test/", "app/name", "main", kNotAllowed,
                    "Command app/name not allowed by ACL"},
        RequestCase{"http://vault.lockvale.test/", "app/name", "main", kNotAllowed,
                    "Command app/name not allowed by ACL"},
        RequestCase{"https://vault.lockvale.test:8443/", "opener/open", "main", kNotAllowed,
                    "Command opener/open not allowed by ACL"},
        RequestCase{"https://evil.example/", "window/toggle_maximize", "main", kNotAllowed,
                    "Command window/toggle_maximize not allowed by ACL"},
        // Application commands are never found, from any page.
        RequestCase{"https://vault.lockvale.test/", "show", "main", kNotFound, "Command show not found"},
        RequestCase{"https://evil.example/", "hide", "main", kNotFound, "Command hide not found"},
        RequestCase{"https://vault.lockvale.test/", "", "main", kNotFound, "Command  not found"},
        RequestCase{"https://vault.lockvale.test/", "/app/name", "main", kNotFound, "Command /app/name not found"},
        // The channel-data fetch passes from any page and any window.
        RequestCase{"https://vault.lockvale.test/", "channel/fetch", "main", kDispatch, ""},
        RequestCase{"https://evil.example/", "channel/fetch", "other", kDispatch, ""}));

// Builds a table holding one key with the given grants.
PagePermissionSet tableWith(std::vector<CommandGrant> grants) {
  // Only the allowed table is filled, so the denied table is empty and checkApplicationCommands
  // keeps its default.
  PagePermissionSet set;
  set.allowed["tray/new"] = std::move(grants);
  return set;
}

// With no web-view patterns given, only the window patterns can match.
CommandGrant localGrant(std::vector<std::string> windows, std::vector<std::string> webviews = {}) {
  CommandGrant grant;
  grant.originKind = CommandGrant::OriginKind::Local;
  grant.windowLabelPatterns = std::move(windows);
  grant.webviewLabelPatterns = std::move(webviews);
  return grant;
}

// The window pattern "*" means labels never limit a remote grant, so origin alone decides. The
// scope tells which grant was kept.
CommandGrant remoteGrant(std::string urlPattern, std::optional<std::string> scope = std::nullopt) {
  CommandGrant grant;
  grant.originKind = CommandGrant::OriginKind::Remote;
  grant.remoteUrlPattern = std::move(urlPattern);
  grant.windowLabelPatterns = {"*"};
  grant.scope = std::move(scope);
  return grant;
}

TEST(Admit, DeniedKeyIsRefusedWhateverItsGrantsSay) {
  PagePermissionSet set = tableWith({localGrant({"main"})});
  ASSERT_TRUE(admit(set, "tray/new", "main", "main", RequestOrigin::local()));
  // An empty grant list in the denied table is enough, because only the key's presence there is
  // looked at.
  set.denied["tray/new"] = {};
  EXPECT_FALSE(admit(set, "tray/new", "main", "main", RequestOrigin::local()));
  EXPECT_EQ(judgeRequest(set, "tray/new", "main", "main", RequestOrigin::local()).outcome, Enforcement::NotAllowed);
}

TEST(Admit, KeepsOnlyTheGrantsThatMatch) {
  const PagePermissionSet set = tableWith({
      localGrant({"other"}),
      remoteGrant("https://partner.example/*", "partner"),
      localGrant({"ma*"}),
      remoteGrant("https://elsewhere.example/*", "elsewhere"),
  });
  // For a local origin in "main", the grant for "other" fails on its label and both remote grants
  // fail on origin kind, which leaves only the "ma*" grant.
  const auto local = admit(set, "tray/new", "main", "main", RequestOrigin::local());
  ASSERT_TRUE(local);
  ASSERT_EQ(local->size(), 1u);
  EXPECT_EQ(local->front().windowLabelPatterns, std::vector<std::string>{"ma*"});

  const auto remote = admit(set, "tray/new", "main", "main", RequestOrigin::remote("https://partner.example/page"));
  ASSERT_TRUE(remote);
  ASSERT_EQ(remote->size(), 1u);
  EXPECT_EQ(remote->front().scope, "partner");

  EXPECT_FALSE(admit(set, "tray/new", "main", "main", RequestOrigin::remote("https://partner.example.evil/")));
  const RequestVerdict verdict =
      judgeRequest(set, "tray/new", "main", "main", RequestOrigin::remote("https://elsewhere.example/x"));
  EXPECT_EQ(verdict.outcome, Enforcement::Dispatch);
  ASSERT_EQ(verdict.grants.size(), 1u);
  EXPECT_EQ(verdict.grants.front().scope, "elsewhere");
}

TEST(Admit, WebViewLabelAloneCanMatch) {
  const PagePermissionSet set = tableWith({localGrant({"main"}, {"panel-*"})});
  // "panel-1" matches through the web-view patterns alone, and "main" through the window patterns
  // alone. When neither label matches, the request is refused.
  EXPECT_TRUE(admit(set, "tray/new", "settings", "panel-1", RequestOrigin::local()));
  EXPECT_TRUE(admit(set, "tray/new", "main", "other", RequestOrigin::local()));
  EXPECT_FALSE(admit(set, "tray/new", "settings", "other", RequestOrigin::local()));
}

TEST(Admit, LabelsWithNulBytesNeverMatch) {
  const PagePermissionSet set = tableWith({localGrant({"main*"})});
  EXPECT_FALSE(admit(set, "tray/new", std::string_view("main\0x", 6), "", RequestOrigin::local()));
  // The key is looked up as a std::string of 9 bytes including the NUL, so it does not equal the
  // table's key "tray/new" and is not found.
  EXPECT_FALSE(admit(set, std::string_view("tray/new\0", 9), "main", "", RequestOrigin::local()));
}

TEST(Admit, CheckedApplicationCommandsAreRefusedByTheTable) {
  PagePermissionSet set;
  set.checkApplicationCommands = true;
  set.allowed["show"] = {localGrant({"main"})};
  // "hide" is not in the allowed table, so once the table is consulted the refusal gives
  // NotAllowed instead of NotFound.
  EXPECT_EQ(judgeRequest(set, "hide", "main", "main", RequestOrigin::local()).errorText,
            "Command hide not allowed by ACL");
  // Admitted, yet still not found: the program registers no application command.
  EXPECT_EQ(judgeRequest(set, "show", "main", "main", RequestOrigin::local()).outcome, Enforcement::NotFound);
}

// A key and the family, command and kind that splitCommandKey is expected to give it.
struct KeyCase {
  const char* key;
  const char* family;
  const char* command;
  bool familyCommand;
};

// Quotes the key, so that empty and slash-only keys can be told apart in the test output.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << '"' << c.key << '"'; }

class SplitCommandKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SplitCommandKeyTest, SplitsAtTheFirstSlash) {
  const KeyCase& c = GetParam();
  const CommandKey key = splitCommandKey(c.key);
  EXPECT_EQ(key.family, c.family);
  EXPECT_EQ(key.command, c.command);
  EXPECT_EQ(key.isFamilyCommand(), c.familyCommand);
}

// "a/b/c" splits only at the first slash, "window/" is a family key with an empty command, and "/"
// and "/close" stay application commands named by the whole key.
INSTANTIATE_TEST_SUITE_P(Keys, SplitCommandKeyTest,
                         ::testing::Values(KeyCase{"window/close", "window", "close", true},
                                           KeyCase{"a/b/c", "a", "b/c", true}, KeyCase{"window/", "window", "", true},
                                           KeyCase{"show", "", "show", false}, KeyCase{"", "", "", false},
                                           KeyCase{"/close", "", "/close", false}, KeyCase{"/", "", "/", false}));

}  // namespace
}  // namespace lockvale::permissions
