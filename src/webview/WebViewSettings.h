#pragma once
// The engine settings every view of the program gets, applied once at creation.

#include <webkit2/webkit2.h>

namespace lockvale::webview {

void applyWebViewSettings(WebKitWebView* view);

}  // namespace lockvale::webview
