/*
 * Checks that the built script holds the quoted origin, the quoted handler name and the bound,
 * with no '@' placeholder left, and that an origin's quotes and backslashes are escaped.
 */
#include "clipboard/ClipboardWatchScript.h"

#include <gtest/gtest.h>

namespace lockvale::clipboard {
namespace {

TEST(ClipboardWatchScript, KnowsTheExactVaultOriginItsHandlerAndItsBound) {
  const std::string script = clipboardWatchScript("https://vault.lockvale.test");
  EXPECT_NE(script.find("\"https://vault.lockvale.test\""), std::string::npos);
  EXPECT_NE(script.find(std::string("\"") + kClipboardWatchHandler + "\""), std::string::npos);
  EXPECT_NE(script.find(std::to_string(kLongestReportedText)), std::string::npos);
  EXPECT_EQ(script.find('@'), std::string::npos) << "an unreplaced placeholder";
}

TEST(ClipboardWatchScript, AnOriginCannotBreakOutOfItsStringLiteral) {
  // The quote and backslash become \" and \\, so the literal ends exactly where the origin does.
  const std::string script = clipboardWatchScript("https://a\"+alert(1)+\"\\");
  EXPECT_NE(script.find("\"https://a\\\"+alert(1)+\\\"\\\\\""), std::string::npos);
}

}  // namespace
}  // namespace lockvale::clipboard
