#include "webview/AutomationSwitch.h"

#include <gtest/gtest.h>

namespace lockvale::webview {
namespace {

Environment withSwitch(std::optional<std::string> value) {
  return Environment{[value](const std::string& name) -> std::optional<std::string> {
                       if (name == kAutomationSwitch) return value;
                       return std::nullopt;
                     },
                     [] { return std::string(); }};
}

TEST(AutomationSwitch, OnlyTheExactWordTrueTurnsItOn) {
  EXPECT_TRUE(automationSwitchOn(withSwitch("true")));

  for (const char* value : {"TRUE", "True", "1", "yes", "", " true", "true ", "true\n"}) {
    EXPECT_FALSE(automationSwitchOn(withSwitch(value))) << '"' << value << '"';
  }
  EXPECT_FALSE(automationSwitchOn(withSwitch(std::nullopt)));
}

TEST(AutomationSwitch, ReadsTheLockvaleVariable) {
  Environment other{[](const std::string& name) -> std::optional<std::string> {
                      if (name == "WEBKIT_AUTOMATION") return "true";
                      return std::nullopt;
                    },
                    [] { return std::string(); }};
  EXPECT_FALSE(automationSwitchOn(other));
  EXPECT_STREQ(kAutomationSwitch, "LOCKVALE_AUTOMATION");
}

}  // namespace
}  // namespace lockvale::webview
