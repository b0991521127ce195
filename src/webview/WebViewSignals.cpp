#include "webview/WebViewSignals.h"

#include <optional>

#include "webview/NavigationDecision.h"
#include "webview/SyntheticHistoryButtons.h"

namespace lockvale::webview {
namespace {

constexpr const char* kHandlersKey = "lockvale-webview-handlers";

// A page that closes its own window only takes the view away; the window
// stays. An automation client also relies on this to end its session.
void onClose(WebKitWebView* view, gpointer) { gtk_widget_destroy(GTK_WIDGET(view)); }

std::optional<PageLoadEvent> pageLoadEventFor(WebKitLoadEvent event) {
  switch (event) {
    case WEBKIT_LOAD_COMMITTED: return PageLoadEvent::Started;
    case WEBKIT_LOAD_FINISHED: return PageLoadEvent::Finished;
    default: return std::nullopt;
  }
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  const auto* handlers = static_cast<const WebViewHandlers*>(data);
  std::optional<PageLoadEvent> pageLoad = pageLoadEventFor(event);
  const char* uri = webkit_web_view_get_uri(view);
  if (!pageLoad || !uri || !handlers->pageLoad) return;
  Result<url::Url> parsed = url::parse(uri);
  if (parsed) handlers->pageLoad(view, *parsed, *pageLoad);
}

const char* navigationUri(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  return request ? webkit_uri_request_get_uri(request) : nullptr;
}

// Only navigations of the view itself are put to the handler; new-window
// requests and responses keep the engine's default.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  const auto* handlers = static_cast<const WebViewHandlers*>(data);
  switch (judgeNavigation(navigationUri(decision), handlers->navigation)) {
    case NavigationVerdict::EngineDefault: return FALSE;
    case NavigationVerdict::Use: webkit_policy_decision_use(decision); return TRUE;
    case NavigationVerdict::Ignore: webkit_policy_decision_ignore(decision); return TRUE;
  }
  return FALSE;
}

void deleteHandlers(gpointer data) { delete static_cast<WebViewHandlers*>(data); }

}  // namespace

void connectWebViewSignals(WebKitWebView* view, const WebViewHandlers& handlers) {
  auto* kept = new WebViewHandlers(handlers);
  g_object_set_data_full(G_OBJECT(view), kHandlersKey, kept, deleteHandlers);

  g_signal_connect(view, "close", G_CALLBACK(onClose), nullptr);
  installSyntheticHistoryButtons(view);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), kept);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), kept);
  // The command bridge's message handler and file-drop interception follow
  // (createWebView), in that order.
}

}  // namespace lockvale::webview
