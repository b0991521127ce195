#include "webview/WebViewSignals.h"

#include <optional>

#include "webview/NavigationDecision.h"
#include "webview/SyntheticHistoryButtons.h"

namespace lockvale::webview {
namespace {

constexpr const char* kHandlersKey = "lockvale-webview-handlers";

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

WebKitNavigationAction* navigationAction(WebKitPolicyDecision* decision) {
  return webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
}

const char* navigationUri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  return request ? webkit_uri_request_get_uri(request) : nullptr;
}

// Only navigations of the view itself are put to the handler; new-window
// requests and responses keep the engine's default.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  const auto* handlers = static_cast<const WebViewHandlers*>(data);
  WebKitNavigationAction* action = navigationAction(decision);
  const bool userGesture = action && webkit_navigation_action_is_user_gesture(action);
  switch (judgeNavigation(navigationUri(action), userGesture, handlers->navigation)) {
    case NavigationVerdict::EngineDefault: return FALSE;
    case NavigationVerdict::Use: webkit_policy_decision_use(decision); return TRUE;
    case NavigationVerdict::Ignore: webkit_policy_decision_ignore(decision); return TRUE;
  }
  return FALSE;
}

// A process the program ended itself (webkit_web_view_terminate_web_process)
// is not a crash to recover from.
void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  const auto* handlers = static_cast<const WebViewHandlers*>(data);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !handlers->processTerminated) return;
  handlers->processTerminated(view);
}

void deleteHandlers(gpointer data) { delete static_cast<WebViewHandlers*>(data); }

}  // namespace

void connectWebViewSignals(WebKitWebView* view, const WebViewHandlers& handlers) {
  auto* kept = new WebViewHandlers(handlers);
  g_object_set_data_full(G_OBJECT(view), kHandlersKey, kept, deleteHandlers);

  // The view's "close" (a page closing itself) is the window's business: the
  // shell connects it when the view is attached to its window.
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), kept);
  installSyntheticHistoryButtons(view);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), kept);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), kept);
  // The command bridge's message handler and file-drop interception follow
  // (createWebView), in that order.
}

}  // namespace lockvale::webview
