/*
 * Registers the bridge and asset schemes on an engine context, each only if the registry grants
 * the claim for that context. Each registered scheme is marked secure. The bridge scheme is also
 * cross-origin when a CommandBridge answers it, and otherwise fails every request like the asset
 * scheme.
 */
#include "webview/CustomSchemes.h"

#include <gio/gio.h>

#include "shell/bridge/CommandBridge.h"
#include "webview/WebView.h"

namespace lockvale::webview {
namespace {

// No web assets are embedded: every request fails rather than hanging.
void answerNotServed(WebKitURISchemeRequest* request, gpointer) {
  g_autoptr(GError) error =
      g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Nothing is served at %s",
                  webkit_uri_scheme_request_get_uri(request));
  webkit_uri_scheme_request_finish_error(request, error);
}

void registerScheme(WebContextEntry& entry, const char* scheme, WebKitURISchemeRequestCallback answer,
                    gpointer data, bool crossOrigin) {
  // When the claim is refused nothing is registered and no security flag is set.
  if (!WebContextRegistry::instance().claimScheme(entry, scheme)) return;
  WebKitWebContext* context = entry.context.get();
  // The null destroy notify means the context never releases data, so a bridge given here must
  // outlive the context.
  webkit_web_context_register_uri_scheme(context, scheme, answer, data, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  if (crossOrigin) webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

}  // namespace

// Either branch registers kBridgeScheme; only its handler, data and cross-origin flag differ.
void registerCustomSchemes(WebContextEntry& entry, shell::CommandBridge* bridge) {
  if (bridge) {
    registerScheme(entry, kBridgeScheme, shell::CommandBridge::onSchemeRequest, bridge, true);
  } else {
    registerScheme(entry, kBridgeScheme, answerNotServed, nullptr, false);
  }
  registerScheme(entry, kAssetScheme, answerNotServed, nullptr, false);
}

}  // namespace lockvale::webview
