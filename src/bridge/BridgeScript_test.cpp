/*
 * Checks the injected scripts as text. The page-side script must hold the shared event names but
 * no way to reach the native channel or the delivery function. The privileged half must carry the
 * exact vault origin, the remote key only once, and the names both halves share. A delivery must
 * be a single call whose messages arrive as one ASCII-only string literal.
 */
#include "bridge/BridgeScript.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lockvale::bridge {
namespace {

// Dereferences the parse result, so each URL given here must parse.
url::Url frontend(const char* text) { return *url::parse(text); }

// Any '@' left over means a placeholder went unreplaced, so the templates may hold no '@' of their
// own.
void expectNoPlaceholderLeft(const std::string& script) {
  EXPECT_EQ(script.find('@'), std::string::npos) << "an unreplaced placeholder";
}

TEST(BridgeScript, ThePageSideHoldsNoKeyOnlyTheEventNames) {
  const std::string script = bridgeScript();
  EXPECT_NE(script.find("\"lockvale-bridge-request\""), std::string::npos);
  EXPECT_NE(script.find("\"lockvale-bridge-reply\""), std::string::npos);
  // Nothing in the page's world can post or fetch a command itself.
  EXPECT_EQ(script.find("messageHandlers"), std::string::npos);
  EXPECT_EQ(script.find("fetch"), std::string::npos);
  EXPECT_EQ(script.find("lvipc"), std::string::npos);
  // Events reach it only from the privileged half, never from a function the
  // native side calls in the page's world.
  EXPECT_EQ(script.find("__deliver"), std::string::npos);
  EXPECT_EQ(script.find("__lockvaleDeliverEvents"), std::string::npos);
  expectNoPlaceholderLeft(script);
}

TEST(BridgeScript, ThePrivilegedHalfKnowsTheExactVaultOriginAndTheRemoteKey) {
  struct Case {
    const char* frontend;
    const char* origin;
  };
  // The cases expect the host lowercased, a non-default port kept, and no trailing slash in the
  // serialized origin.
  for (const Case& c : {Case{"https://vault.lockvale.test/", "\"https://vault.lockvale.test\""},
                        Case{"https://Vault.Example.com/", "\"https://vault.example.com\""},
                        Case{"https://vault.example.com:8443/", "\"https://vault.example.com:8443\""}}) {
    const std::string script = authorityScript(frontend(c.frontend), "aaaa1111");
    EXPECT_NE(script.find(c.origin), std::string::npos) << c.frontend;
    EXPECT_NE(script.find("\"aaaa1111\""), std::string::npos);
    // The bridge scheme is expected inside this URL literal.
    EXPECT_NE(script.find("\"lvipc://localhost/\""), std::string::npos);
    EXPECT_NE(script.find(std::string("\"") + kDocumentKeyRequest + "\""), std::string::npos);
    expectNoPlaceholderLeft(script);
  }
}

TEST(BridgeScript, TheRemoteKeyAppearsOnlyInItsOwnDeclaration) {
  // Anywhere else it could end up in a property or a message.
  const std::string script = authorityScript(frontend("https://vault.lockvale.test/"), "feedc0de");
  // Searching again from just past the first hit proves the key occurs exactly once.
  const std::size_t first = script.find("feedc0de");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(script.find("feedc0de", first + 1), std::string::npos);
}

TEST(BridgeScript, BothHalvesUseTheSameEventNamesAndRefusalText) {
  const std::string page = bridgeScript();
  const std::string privileged = authorityScript(frontend("https://vault.lockvale.test/"), "r");
  for (const std::string& name :
       std::vector<std::string>{"\"lockvale-bridge-request\"", "\"lockvale-bridge-reply\"", "\"lockvale-bridge-ready\"",
                                "\"lockvale-bridge-events\"", "\"lockvale-bridge-relaxed\"",
                                "\"" + std::string(kRelaxedDomainRefusal) + "\""}) {
    EXPECT_NE(page.find(name), std::string::npos) << name;
    EXPECT_NE(privileged.find(name), std::string::npos) << name;
  }
}

TEST(BridgeScript, ThePrivilegedHalfDefinesTheFunctionThatDeliveriesCall) {
  const std::string privileged = authorityScript(frontend("https://vault.lockvale.test/"), "r");
  // With no messages the delivery still names its function before '(', which the privileged half
  // must define under that name.
  const std::string delivery = eventDeliveryScript(5, {});
  const std::string function = delivery.substr(0, delivery.find('('));
  EXPECT_NE(privileged.find("\"" + function + "\""), std::string::npos) << function;
  for (const char* outcome : {kDeliveryTaken, kDeliveryElsewhere, kDeliveryClosed}) {
    EXPECT_NE(privileged.find(std::string("\"") + outcome + "\""), std::string::npos) << outcome;
  }
}

TEST(BridgeScript, ADeliveryIsAddressedToItsDocumentAndCarriesItsMessagesAsOneSafeLiteral) {
  // The first path holds U+2028 and a quote that would close the literal; the second message
  // carries a third field that must not reach the page.
  const std::string script = eventDeliveryScript(
      42, {PageEventMessage{"window:drop", {{"paths", {"/home/\u2028\"x\");alert(1)//"}}}, std::nullopt},
           PageEventMessage{"menu:activated", {{"id", "lock-now"}}, "menu:activated:lock-now"}});
  EXPECT_TRUE(script.starts_with("__lockvaleDeliverEvents(42, \"")) << script;
  EXPECT_TRUE(script.ends_with("\");")) << script;
  // One string literal: every quote inside is escaped, nothing outside ASCII.
  const std::string literal = script.substr(std::string("__lockvaleDeliverEvents(42, ").size());
  // Drops the opening quote and the closing `");`, leaving the escaped body.
  const std::string inner = literal.substr(1, literal.size() - 4);
  for (std::size_t at = inner.find('"'); at != std::string::npos; at = inner.find('"', at + 1)) {
    EXPECT_EQ(inner[at - 1], '\\') << "an unescaped quote at " << at << " in " << inner;
  }
  // Being all ASCII means U+2028 is escaped, not written raw inside the literal.
  EXPECT_TRUE(std::all_of(script.begin(), script.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  // What the page half reads: the messages, without what only the native side keeps.
  const nlohmann::json messages =
      nlohmann::json::parse(nlohmann::json::parse(literal.substr(0, literal.size() - 2)).get<std::string>());
  EXPECT_EQ(messages,
            nlohmann::json::parse(R"([{"event":"window:drop","payload":{"paths":["/home/\u2028\"x\");alert(1)//"]}},)"
                                  R"({"event":"menu:activated","payload":{"id":"lock-now"}}])"));
}

}  // namespace
}  // namespace lockvale::bridge
