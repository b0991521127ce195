#pragma once
// The handlers installed on every view, in the order they must be connected.

#include <webkit2/webkit2.h>

#include "webview/WebView.h"

namespace lockvale::webview {

// The view keeps its own copy of `handlers` for as long as it lives.
void connectWebViewSignals(WebKitWebView* view, const WebViewHandlers& handlers);

}  // namespace lockvale::webview
