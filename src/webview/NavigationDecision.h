#pragma once
// How a navigation-action decision of the engine is answered, apart from the
// engine types: the signal handler only maps the verdict onto the decision.

#include <functional>

#include "url/Url.h"

namespace lockvale::webview {

enum class NavigationVerdict {
  EngineDefault,  // leave the decision to the engine (the handler returns FALSE)
  Use,            // let the navigation proceed
  Ignore,         // refuse it
};

// `uri` is the request's URI, or null when the decision has no request or no
// URI. An address that does not parse proceeds without asking `navigation`;
// with no `navigation` handler every parsed address proceeds.
NavigationVerdict judgeNavigation(const char* uri,
                                  const std::function<bool(const url::Url&)>& navigation);

}  // namespace lockvale::webview
