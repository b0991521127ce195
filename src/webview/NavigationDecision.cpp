#include "webview/NavigationDecision.h"

namespace lockvale::webview {

NavigationVerdict judgeNavigation(const char* uri,
                                  const std::function<bool(const url::Url&)>& navigation) {
  if (!uri) return NavigationVerdict::EngineDefault;
  Result<url::Url> parsed = url::parse(uri);
  if (!parsed || !navigation) return NavigationVerdict::Use;
  return navigation(*parsed) ? NavigationVerdict::Use : NavigationVerdict::Ignore;
}

}  // namespace lockvale::webview
