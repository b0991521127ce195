#pragma once
// The mouse's back and forward side buttons (8 and 9) on a web view: the
// engine never sees them; the page gets a synthetic "mousedown"/"mouseup"
// with `button` 3 or 4 and, after an uncancelled "mouseup", the view goes
// back or forward one history entry. Other buttons reach the engine as they are.

#include <webkit2/webkit2.h>

namespace lockvale::webview {

// Connects the view's button press and release handlers; the held state of
// the side buttons lives as long as the view.
void installSyntheticHistoryButtons(WebKitWebView* view);

}  // namespace lockvale::webview
