#pragma once
// How a navigation-action decision of the engine is answered, apart from the
// engine types: the signal handler only maps the verdict onto the decision.

#include <functional>

#include "url/Url.h"

namespace lockvale::webview {

// Answers a navigation the engine is about to make: true = use, false =
// ignore. `userGesture` tells whether the user's own input started it (a
// click, a key), as opposed to a script, a frame, a redirect or a refresh.
using NavigationHandler = std::function<bool(const url::Url& destination, bool userGesture)>;

enum class NavigationVerdict {
  EngineDefault,  // leave the decision to the engine (the handler returns FALSE)
  Use,            // let the navigation proceed
  Ignore,         // refuse it
};

// Which decision the engine asks for.
enum class NavigationRequest {
  InView,     // a navigation of the view itself, in any of its frames
  NewWindow,  // a request for a new window: a link with target _blank, window.open
};

// `uri` is the request's URI, or null when the decision has no request or no
// URI. The gate fails closed: an address that does not parse is refused
// without asking `navigation`, as nothing can be said about where it leads.
// With no `navigation` handler every parsed address proceeds in the view.
//
// A request for a new window is put to `navigation` like a navigation of the
// view, so that the one gate decides and hands off an address outside the
// vault domain, but the verdict is Ignore whatever it answers: the program
// opens no second window, and a vault address asked for in one is shown
// nowhere.
NavigationVerdict judgeNavigation(const char* uri, NavigationRequest request, bool userGesture,
                                  const NavigationHandler& navigation);

}  // namespace lockvale::webview
