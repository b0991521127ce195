/*
 * Checks the automation switch against fake environments: only the exact value under the program's
 * own variable turns it on.
 */
#include "webview/AutomationSwitch.h"

#include <gtest/gtest.h>

#include "testsupport/FakeEnvironment.h"

namespace lockvale::webview {
namespace {

// Without a value the environment has no variables at all, so the unset case is tested as well.
Environment withSwitch(std::optional<std::string> value) {
  if (!value) return testsupport::fakeEnvironment({});
  return testsupport::fakeEnvironment({{kAutomationSwitch, *value}});
}

TEST(AutomationSwitch, OnlyTheExactWordTrueTurnsItOn) {
  EXPECT_TRUE(automationSwitchOn(withSwitch("true")));

  for (const char* value : {"TRUE", "True", "1", "yes", "", " true", "true ", "true\n"}) {
    EXPECT_FALSE(automationSwitchOn(withSwitch(value))) << '"' << value << '"';
  }
  EXPECT_FALSE(automationSwitchOn(withSwitch(std::nullopt)));
}

// A similarly named variable is ignored, and the name itself is pinned so that a rename fails
// here.
TEST(AutomationSwitch, ReadsTheLockvaleVariable) {
  const Environment other = testsupport::fakeEnvironment({{"WEBKIT_AUTOMATION", "true"}});
  EXPECT_FALSE(automationSwitchOn(other));
  EXPECT_STREQ(kAutomationSwitch, "LOCKVALE_AUTOMATION");
}

}  // namespace
}  // namespace lockvale::webview
