#include "mainwindow/DesktopHookScript.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace lockvale::mainwindow {
namespace {

std::string readSource() {
  std::ifstream file(LOCKVALE_HOOK_SCRIPT_SOURCE, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The embedded text is the source file byte for byte, with only the
// placeholder replaced: nothing of the script is lost or rewritten by the
// build (no truncation, no substitution of other @...@ or ${...} text).
TEST(DesktopHookScript, IsTheSourceWithTheVaultHostWrittenIn) {
  const std::string source = readSource();
  ASSERT_FALSE(source.empty());
  ASSERT_NE(source.find("@LOCKVALE_VAULT_HOST@"), std::string::npos);
  EXPECT_EQ(desktopHookScript(), replaceAll(source, "@LOCKVALE_VAULT_HOST@", LOCKVALE_VAULT_HOST));
}

// Each hook compares the host with the vault host on its own and with a
// dot in front: the script form of the navigation gate's domain rule.
TEST(DesktopHookScript, BothHooksCarryTheDomainRule) {
  const std::string script(desktopHookScript());
  const std::string rule = std::string("host === \"") + LOCKVALE_VAULT_HOST +
                           "\" || host.endsWith(\"." + LOCKVALE_VAULT_HOST + "\")";
  const size_t linkHook = script.find("addEventListener(\"click\"");
  const size_t openHook = script.find("window.open = function");
  ASSERT_NE(linkHook, std::string::npos);
  ASSERT_NE(openHook, std::string::npos);
  ASSERT_LT(linkHook, openHook);
  const size_t first = script.find(rule, linkHook);
  ASSERT_LT(first, openHook) << "link hook lacks the rule";
  EXPECT_NE(script.find(rule, openHook), std::string::npos) << "window.open hook lacks the rule";
  EXPECT_EQ(script.find("@LOCKVALE_VAULT_HOST@"), std::string::npos);
}

}  // namespace
}  // namespace lockvale::mainwindow
