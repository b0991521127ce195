/*
 * Checks that the filled bridge script keeps no placeholder and names each key only once, and that
 * the origin pattern covers every path of the frontend's host.
 */
#include "shell/bridge/BridgeScript.h"

#include <gtest/gtest.h>

namespace lockvale::shell {
namespace {

TEST(BridgeScript, KeysAndNamesAreWrittenInAndNoPlaceholderIsLeft) {
  const std::string script = bridgeScript("aaaa1111", "bbbb2222");
  EXPECT_NE(script.find("\"aaaa1111\""), std::string::npos);
  EXPECT_NE(script.find("\"bbbb2222\""), std::string::npos);
  // The scheme placeholder sits inside a quoted URL in the template, so it comes out as the full
  // channel address.
  EXPECT_NE(script.find("\"lvipc://localhost/\""), std::string::npos);
  EXPECT_NE(script.find("\"lockvale\""), std::string::npos);
  EXPECT_EQ(script.find("@REQUEST_KEY@"), std::string::npos);
  EXPECT_EQ(script.find("@DELIVERY_KEY@"), std::string::npos);
  // Looking for any @ at all also catches unreplaced scheme or handler placeholders, not only the
  // two keys.
  EXPECT_EQ(script.find('@'), std::string::npos) << "an unreplaced placeholder";
}

TEST(BridgeScript, TheKeyAppearsOnlyInItsOwnDeclaration) {
  // Anywhere else it could end up in a property or a message a page can read.
  const std::string script = bridgeScript("feedc0de", "d1d1d1d1");
  const std::size_t first = script.find("feedc0de");
  ASSERT_NE(first, std::string::npos);
  // Searching from one past the first hit also finds a second copy that overlaps the first.
  EXPECT_EQ(script.find("feedc0de", first + 1), std::string::npos);
}

TEST(BridgeScript, DocumentPatternCoversEveryPathOfTheOriginHost) {
  struct Case {
    const char* frontend;
    const char* pattern;
  };
  for (const Case& c : {Case{"https://vault.lockvale.test/", "https://vault.lockvale.test/*"},
                        Case{"https://Vault.Example.com/", "https://vault.example.com/*"}}) {
    Result<url::Url> frontend = url::parse(c.frontend);
    ASSERT_TRUE(frontend.ok());
    EXPECT_EQ(originDocumentPattern(*frontend), c.pattern) << c.frontend;
  }
}

}  // namespace
}  // namespace lockvale::shell
