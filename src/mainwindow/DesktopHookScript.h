#pragma once
// The page script that routes external link clicks and window.open calls of
// the vault page through the navigation gate. The vault host is written into
// its text when the program is built.

#include <string_view>

typedef struct _WebKitWebView WebKitWebView;

namespace lockvale::mainwindow {

// The script text, with the vault host in place.
std::string_view desktopHookScript();

// Runs the script in the page's main frame and script world, without
// waiting; its result and any error are dropped. Called on every finished
// load of the main window; a document that already carries the hooks is
// left as it is.
void evaluateDesktopHookScript(WebKitWebView* view);

}  // namespace lockvale::mainwindow
