#include "bridge/BridgeScript.h"

#include <gtest/gtest.h>

namespace lockvale::bridge {
namespace {

url::Url frontend(const char* text) { return *url::parse(text); }

void expectNoPlaceholderLeft(const std::string& script) {
  EXPECT_EQ(script.find('@'), std::string::npos) << "an unreplaced placeholder";
}

TEST(BridgeScript, ThePageSideHoldsOnlyTheDeliveryKeyAndTheEventNames) {
  const std::string script = bridgeScript("bbbb2222");
  EXPECT_NE(script.find("\"bbbb2222\""), std::string::npos);
  EXPECT_NE(script.find("\"lockvale-bridge-request\""), std::string::npos);
  EXPECT_NE(script.find("\"lockvale-bridge-reply\""), std::string::npos);
  // Nothing in the page's world can post or fetch a command itself.
  EXPECT_EQ(script.find("messageHandlers"), std::string::npos);
  EXPECT_EQ(script.find("fetch"), std::string::npos);
  EXPECT_EQ(script.find("lvipc"), std::string::npos);
  expectNoPlaceholderLeft(script);
}

TEST(BridgeScript, ThePrivilegedHalfKnowsTheExactVaultOriginAndTheRemoteKey) {
  struct Case {
    const char* frontend;
    const char* origin;
  };
  for (const Case& c : {Case{"https://vault.lockvale.test/", "\"https://vault.lockvale.test\""},
                        Case{"https://Vault.Example.com/", "\"https://vault.example.com\""},
                        Case{"https://vault.example.com:8443/", "\"https://vault.example.com:8443\""}}) {
    const std::string script = authorityScript(frontend(c.frontend), "aaaa1111");
    EXPECT_NE(script.find(c.origin), std::string::npos) << c.frontend;
    EXPECT_NE(script.find("\"aaaa1111\""), std::string::npos);
    EXPECT_NE(script.find("\"lvipc://localhost/\""), std::string::npos);
    EXPECT_NE(script.find(std::string("\"") + kDocumentKeyRequest + "\""), std::string::npos);
    expectNoPlaceholderLeft(script);
  }
}

TEST(BridgeScript, TheRemoteKeyAppearsOnlyInItsOwnDeclaration) {
  // Anywhere else it could end up in a property or a message.
  const std::string script = authorityScript(frontend("https://vault.lockvale.test/"), "feedc0de");
  const std::size_t first = script.find("feedc0de");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(script.find("feedc0de", first + 1), std::string::npos);
}

TEST(BridgeScript, BothHalvesUseTheSameEventNames) {
  const std::string page = bridgeScript("k");
  const std::string privileged = authorityScript(frontend("https://vault.lockvale.test/"), "r");
  for (const char* name : {"\"lockvale-bridge-request\"", "\"lockvale-bridge-reply\"", "\"lockvale-bridge-ready\""}) {
    EXPECT_NE(page.find(name), std::string::npos) << name;
    EXPECT_NE(privileged.find(name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace lockvale::bridge
