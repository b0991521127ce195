#pragma once
// What a WebDriver session learns about this program, and how it reaches the
// existing view instead of asking for a new one.

#include <webkit2/webkit2.h>

namespace lockvale::webview {

struct WebContextEntry;

// The browser name a WebDriver client must ask for in its capabilities.
inline constexpr const char* kAutomationBrowserName = "lockvale";

// Answers the context's automation sessions: names the program and hands
// each session the entry's main view as its browsing context.
void connectAutomation(WebContextEntry& entry);

}  // namespace lockvale::webview
