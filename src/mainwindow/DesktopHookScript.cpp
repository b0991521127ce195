#include "mainwindow/DesktopHookScript.h"

#include <webkit2/webkit2.h>

namespace lockvale::mainwindow {

void evaluateDesktopHookScript(WebKitWebView* view) {
  const std::string_view script = desktopHookScript();
  // No world name: the page's own script world, so the window and document
  // that the hooks change are the page's. No callback: nothing is learnt
  // from the result, and an error (the view gone) is dropped.
  webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace lockvale::mainwindow
