#include "webview/WebViewSettings.h"

namespace lockvale::webview {
namespace {

void applyEngineSettings(WebKitSettings* settings) {
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_enable_webaudio(settings, TRUE);
  webkit_settings_set_enable_page_cache(settings, TRUE);
  // A two-finger swipe would leave the page without the user meaning to.
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // No value: the engine's own user agent, which the vault page expects.
  webkit_settings_set_user_agent(settings, nullptr);
  // Developer extras are deliberately never enabled: no inspector can open.
}

// Composed text is shown by the input method's own window, not inside the
// page. A view without an input method context has nothing to switch.
void disablePreedit(WebKitWebView* view) {
  WebKitInputMethodContext* context = webkit_web_view_get_input_method_context(view);
  if (context) webkit_input_method_context_set_enable_preedit(context, FALSE);
}

}  // namespace

// Scrollbars: this engine build renders with Skia, which always draws them in
// the engine's own style; the context switch for the GTK theme's scrollbars is
// deprecated and does nothing here, so it is not called. The background colour
// is left alone so the view stays opaque.
void applyWebViewSettings(WebKitWebView* view) {
  applyEngineSettings(webkit_web_view_get_settings(view));
  disablePreedit(view);
}

}  // namespace lockvale::webview
