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

// The script form of the navigation gate's domain rule (the host is the
// vault host, or ends with a dot and the vault host) is written once, and
// each hook asks it.
TEST(DesktopHookScript, BothHooksCarryTheDomainRule) {
  const std::string script(desktopHookScript());
  const std::string rule =
      std::string("host === \"") + LOCKVALE_VAULT_HOST + "\" || host.endsWith(\"." + LOCKVALE_VAULT_HOST + "\")";
  const std::string ask = "onVaultDomain(";
  const size_t ruleAt = script.find(rule);
  const size_t linkHook = script.find("addEventListener(\"click\"");
  const size_t openHook = script.find("window.open = function");
  ASSERT_NE(ruleAt, std::string::npos) << "the script lacks the rule";
  EXPECT_EQ(script.find(rule, ruleAt + 1), std::string::npos) << "the rule is written more than once";
  ASSERT_NE(linkHook, std::string::npos);
  ASSERT_NE(openHook, std::string::npos);
  ASSERT_LT(ruleAt, linkHook);
  ASSERT_LT(linkHook, openHook);
  const size_t first = script.find(ask, linkHook);
  ASSERT_LT(first, openHook) << "link hook lacks the rule";
  EXPECT_NE(script.find(ask, openHook), std::string::npos) << "window.open hook lacks the rule";
  EXPECT_EQ(script.find("@LOCKVALE_VAULT_HOST@"), std::string::npos);
}

}  // namespace
}  // namespace lockvale::mainwindow
