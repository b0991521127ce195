#pragma once
// Whether the engine confines its web processes with bubblewrap.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/UnixSocketPath.h"

namespace lockvale::webview {

// The confined web process reaches the session and accessibility buses only
// through xdg-dbus-proxy, whose sockets the engine creates as
// RUNTIME_DIR/webkitgtk/a11y-proxy-XXXXXX (and bus-proxy-XXXXXX). A socket
// path longer than kUnixSocketPathMax is cut short by the kernel, the proxy
// cannot listen and the engine aborts the whole program.
inline constexpr std::string_view kLongestProxySocketName = "/webkitgtk/a11y-proxy-XXXXXX";

struct WebSandboxChoice {
  bool enabled = false;
  // Set when a sandbox that the build asked for stays off: why, for stderr.
  std::optional<std::string> withheldBecause;
};

// builtWithSandbox: the LOCKVALE_WEB_SANDBOX build option. runtimeDirectory:
// the directory the engine puts its proxy sockets in (g_get_user_runtime_dir).
// The sandbox is on whenever the build asks for it and its sockets fit; a
// runtime directory too long for them would otherwise stop the program at its
// first page.
WebSandboxChoice chooseWebSandbox(bool builtWithSandbox, std::string_view runtimeDirectory);

}  // namespace lockvale::webview
