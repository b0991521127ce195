/*
 * Decides whether the engine's web sandbox goes on, from the build option and the length of the
 * proxy socket paths it would create.
 */
#include "webview/WebSandbox.h"

namespace lockvale::webview {

WebSandboxChoice chooseWebSandbox(bool builtWithSandbox, std::string_view runtimeDirectory) {
  // Built without the sandbox: it stays off with no reason, so nothing is logged.
  if (!builtWithSandbox) return {};
  // g_get_user_runtime_dir never ends in "/", but a hand-set XDG_RUNTIME_DIR may.
  while (runtimeDirectory.size() > 1 && runtimeDirectory.back() == '/') {
    // Requiring a size above 1 keeps a lone "/" intact. For example, "/run/user/1000//" becomes
    // "/run/user/1000".
    runtimeDirectory.remove_suffix(1);
  }
  // For /run/user/1000, its 14 bytes plus the 28-byte longest socket name give 42.
  const std::size_t socketPathLength = runtimeDirectory.size() + kLongestProxySocketName.size();
  if (socketPathLength > kUnixSocketPathMax) {
    return {false, "the runtime directory " + std::string(runtimeDirectory) +
                       " is too long for the web sandbox's D-Bus proxy sockets (at most " +
                       std::to_string(kUnixSocketPathMax - kLongestProxySocketName.size()) +
                       " bytes); web processes run unconfined"};
  }
  return {true, std::nullopt};
}

}  // namespace lockvale::webview
