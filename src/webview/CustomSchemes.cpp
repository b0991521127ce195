#include "webview/CustomSchemes.h"

#include <gio/gio.h>

#include "webview/WebView.h"

namespace lockvale::webview {
namespace {

// No web assets are embedded and the command channel is not served yet:
// every request fails rather than hanging.
void answerNotServed(WebKitURISchemeRequest* request, gpointer) {
  g_autoptr(GError) error =
      g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Nothing is served at %s",
                  webkit_uri_scheme_request_get_uri(request));
  webkit_uri_scheme_request_finish_error(request, error);
}

void registerScheme(WebContextEntry& entry, const char* scheme) {
  if (!WebContextRegistry::instance().claimScheme(entry, scheme)) return;
  WebKitWebContext* context = entry.context.get();
  webkit_web_context_register_uri_scheme(context, scheme, answerNotServed, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), scheme);
}

}  // namespace

void registerCustomSchemes(WebContextEntry& entry) {
  registerScheme(entry, kBridgeScheme);
  registerScheme(entry, kAssetScheme);
}

}  // namespace lockvale::webview
