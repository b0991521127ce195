/*
 * Reads the switch from the given environment; an unset variable counts as off.
 */
#include "webview/AutomationSwitch.h"

namespace lockvale::webview {

bool automationSwitchOn(const Environment& environment) {
  std::optional<std::string> value = environment.variable(kAutomationSwitch);
  return value && *value == "true";
}

}  // namespace lockvale::webview
