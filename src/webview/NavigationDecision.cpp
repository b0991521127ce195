/*
 * Decides a navigation in a fixed order: a missing URI, then an address that does not parse, then
 * the handler's answer. A new-window request is refused after the handler has been asked.
 */
#include "webview/NavigationDecision.h"

#include "base/Log.h"

namespace lockvale::webview {

NavigationVerdict judgeNavigation(const char* uri, NavigationRequest request, bool userGesture,
                                  const NavigationHandler& navigation) {
  const bool newWindow = request == NavigationRequest::NewWindow;
  // With no URI the handler is never asked; only an in-view request is handed back to the engine.
  if (!uri) return newWindow ? NavigationVerdict::Ignore : NavigationVerdict::EngineDefault;
  Result<url::Url> parsed = url::parse(uri);
  if (!parsed) {
    logDebug("navigation to an address that does not parse refused");
    return NavigationVerdict::Ignore;
  }
  // This runs before the new-window check, so a new-window request still reaches the handler with
  // its parsed address.
  const bool proceeds = navigation ? navigation(*parsed, userGesture) : true;
  if (newWindow) return NavigationVerdict::Ignore;
  return proceeds ? NavigationVerdict::Use : NavigationVerdict::Ignore;
}

}  // namespace lockvale::webview
