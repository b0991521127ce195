#include "webview/NavigationDecision.h"

#include "base/Log.h"

namespace lockvale::webview {

NavigationVerdict judgeNavigation(const char* uri, bool userGesture, const NavigationHandler& navigation) {
  if (!uri) return NavigationVerdict::EngineDefault;
  Result<url::Url> parsed = url::parse(uri);
  if (!parsed) {
    base::logDebug("navigation to an address that does not parse refused");
    return NavigationVerdict::Ignore;
  }
  if (!navigation) return NavigationVerdict::Use;
  return navigation(*parsed, userGesture) ? NavigationVerdict::Use : NavigationVerdict::Ignore;
}

}  // namespace lockvale::webview
