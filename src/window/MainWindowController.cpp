#include "window/MainWindowController.h"

#include <memory>

#include "opener/DesktopHandOff.h"
#include "shell/FatalStop.h"
#include "webview/WebView.h"
#include "window/DesktopHookScript.h"
#include "window/NavigationPolicy.h"

namespace lockvale::window {
namespace {

// After every finished load the hook script routes external link clicks and
// window.open calls back through the navigation policy.
void onPageLoad(WebKitWebView* view, const url::Url&, webview::PageLoadEvent event) {
  if (event == webview::PageLoadEvent::Finished) evaluateDesktopHookScript(view);
}

// File drags on the view become the main window's drag events, which the
// shell also offers to listening pages. The window is looked up when the
// event is delivered, so a drag reported while it is built or after it is
// gone reaches nobody.
webview::DragDropReport reportToMainWindow(shell::Application& application) {
  return [&application](const shell::DragDrop& drag) {
    application.loop().post([&application, drag] {
      if (shell::WindowHandle window = application.window(kMainWindowLabel)) {
        shell::WindowEvent event = drag;
        window->deliver(event);
      }
    });
  };
}

webview::WebViewHandlers makeHandlers(const MainWindowSettings& settings) {
  auto policy = std::make_shared<NavigationPolicy>(settings.vaultHost, opener::handOffToDesktop);
  webview::WebViewHandlers handlers;
  handlers.navigation = [policy](const url::Url& destination) { return policy->decide(destination); };
  handlers.pageLoad = onPageLoad;
  return handlers;
}

std::vector<webview::PageScript> pluginPageScripts(const shell::Application& application) {
  std::vector<webview::PageScript> scripts;
  for (const shell::Plugin& plugin : application.plugins()) {
    for (const std::string& source : plugin.pageScripts) scripts.push_back(webview::PageScript{source});
  }
  return scripts;
}

}  // namespace

Result<shell::WindowHandle> createMainWindow(shell::Application& application, const MainWindowSettings& settings) {
  Result<url::Url> address = url::parse(settings.vaultUrl);
  if (!address) shell::fatalStop("the vault URL `" + settings.vaultUrl + "` is not a valid URL: " + address.error().text);

  webview::WebViewRequest request;
  request.label = kMainWindowLabel;
  request.address = address->href();
  request.applicationIdentifier = settings.applicationIdentifier;
  request.handlers = makeHandlers(settings);
  request.handlers.dragDrop = reportToMainWindow(application);
  request.pluginScripts = pluginPageScripts(application);
  request.bridge = &application.bridge();
  for (const shell::BridgePageScript& script : application.bridge().pageScripts()) {
    request.bridgeScripts.push_back(webview::PageScript{script.source, script.allowList, script.blockList});
  }

  shell::WindowDescription description;
  description.label = kMainWindowLabel;
  description.title = kMainWindowTitle;
  description.innerWidth = kMainWindowWidth;
  description.innerHeight = kMainWindowHeight;
  description.resizable = true;
  description.centred = true;
  description.createWebView = [request](GtkContainer* container) { return webview::createWebView(container, request); };
  return shell::createWindow(application, description);
}

}  // namespace lockvale::window
