#pragma once
// The environment switch that lets a WebDriver client drive the web view.

#include "base/Environment.h"

namespace lockvale::webview {

inline constexpr const char* kAutomationSwitch = "LOCKVALE_AUTOMATION";

// On only for the exact value "true": "TRUE", "1" and the like leave it off,
// so automation is never enabled by a loosely set variable.
bool automationSwitchOn(const Environment& environment);

}  // namespace lockvale::webview
