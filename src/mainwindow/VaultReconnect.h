#pragma once
// Brings the vault page back by itself after its load failed for want of a
// network (see LoadRetry), and reloads the view on the browser keys (see
// ReloadShortcut). Thin glue over the view's load signals, GIO's network
// monitor and a GLib timer. Main thread only.

#include <webkit2/webkit2.h>

#include <string>

namespace lockvale::mainwindow {

// Watches `view` for as long as it lives.
void attachVaultReconnect(WebKitWebView* view, const std::string& vaultHost);

}  // namespace lockvale::mainwindow
