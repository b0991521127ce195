/*
 * Starts the vault web view ahead of its window and builds the window around it. startMainView
 * wires the navigation policy, page-load and process-termination handlers, drag reports, plugin
 * and bridge scripts, then starts the load; createMainWindow wraps that view in an overlay
 * carrying the reload notice. A shared Recovery links the handlers to the notice: a web process
 * that dies is reloaded at once or, when the plan says so, the notice appears and its button
 * reloads. createMainWindow may be given no started view and then starts one itself.
 */
#include "mainwindow/MainWindowController.h"

#include <chrono>
#include <memory>
#include <string>

#include "opener/DesktopHandOff.h"
#include "shell/FatalStop.h"
#include "webview/Environment.h"
#include "webview/WebView.h"
#include "mainwindow/DesktopHookScript.h"
#include "mainwindow/HiddenMemoryRelease.h"
#include "mainwindow/HiddenReleasePlan.h"
#include "mainwindow/NavigationPolicy.h"
#include "mainwindow/ReloadNotice.h"
#include "mainwindow/VaultReconnect.h"
#include "mainwindow/WebProcessRecovery.h"

namespace lockvale::mainwindow {
namespace {

// Used both by the automatic reload after a process death and by the notice's Reload button.
void restorePage(WebKitWebView* view, const std::string& address) {
  webkit_web_view_load_uri(view, address.c_str());
}

// Bringing the vault page back after its web process died.
struct Recovery {
  // The plan gets the vault host and URL; the notice's callback reloads whatever the plan names as
  // the page to restore at the moment of the click.
  explicit Recovery(const MainWindowSettings& settings)
      : plan(settings.vaultHost, settings.vaultUrl),
        // The notice is a member: its callback cannot outlive `this`.
        notice([this](GtkWidget* content) {
          // Only a web view lying under the notice is reloaded; any other child is left alone.
          if (WEBKIT_IS_WEB_VIEW(content)) restorePage(WEBKIT_WEB_VIEW(content), plan.pageToRestore());
        }) {}
  // Copying is deleted because the notice's callback holds `this`: a copy would reload through the
  // original's plan.
  Recovery(const Recovery&) = delete;
  Recovery& operator=(const Recovery&) = delete;

  WebProcessRecovery plan;
  ReloadNotice notice;
};

void onProcessTerminated(Recovery& recovery, WebKitWebView* view) {
  // The plan judges from the time of each death whether another automatic reload is allowed or the
  // notice must take over.
  RecoveryStep step = recovery.plan.processTerminated(std::chrono::steady_clock::now());
  if (step.action == RecoveryStep::Action::Reload) {
    restorePage(view, step.address);
  } else {
    recovery.notice.show();
  }
}

// After every finished load the hook script routes external link clicks and
// window.open calls back through the navigation policy.
void onPageLoad(Recovery& recovery, WebKitWebView* view, const url::Url& address, webview::PageLoadEvent event) {
  // Each started load tells the plan the page now shown, so a later process death restores that
  // page rather than the first address.
  if (event == webview::PageLoadEvent::Started) recovery.plan.pageCommitted(address);
  if (event == webview::PageLoadEvent::Finished) evaluateDesktopHookScript(view);
}

// File drags on the view become the main window's drag events, which the
// shell also offers to listening pages. The window is looked up when the
// event is delivered, so a drag reported while it is built or after it is
// gone reaches nobody.
webview::DragDropReport reportToMainWindow(shell::Application& application) {
  // The application is captured by reference, so it must outlive the view; posting to its loop
  // delays the window lookup to delivery time.
  return [&application](const shell::DragDrop& drag) {
    application.loop().post([&application, drag] {
      if (shell::WindowHandle window = application.window(kMainWindowLabel)) {
        shell::WindowEvent event = drag;
        window->deliver(event);
      }
    });
  };
}

webview::WebViewHandlers makeHandlers(const MainWindowSettings& settings, const std::shared_ptr<Recovery>& recovery) {
  // One policy is shared by the navigation and user-input handlers, so input reported here affects
  // the next decision on a navigation.
  auto policy = std::make_shared<NavigationPolicy>(settings.vaultHost, opener::handOffToDesktop);
  webview::WebViewHandlers handlers;
  handlers.navigation = [policy](const url::Url& destination, bool userGesture) {
    return policy->decide(destination, userGesture);
  };
  handlers.userInput = [policy] { policy->userInputArrived(); };
  handlers.pageLoad = [recovery](WebKitWebView* view, const url::Url& address, webview::PageLoadEvent event) {
    onPageLoad(*recovery, view, address, event);
  };
  handlers.processTerminated = [recovery](WebKitWebView* view) { onProcessTerminated(*recovery, view); };
  return handlers;
}

// Sources of all plugins, in plugin order, each a page script with default settings.
std::vector<webview::PageScript> pluginPageScripts(const shell::Application& application) {
  std::vector<webview::PageScript> scripts;
  for (const shell::Plugin& plugin : application.plugins()) {
    for (const std::string& source : plugin.pageScripts) scripts.push_back(webview::PageScript{source});
  }
  return scripts;
}

}  // namespace

// Held by shared pointers from both the handlers and the window's callback, so the recovery state
// lives as long as either.
struct StartedMainView {
  std::shared_ptr<Recovery> recovery;
  Result<shell::GObjectRef<WebKitWebView>> view;
};

std::shared_ptr<StartedMainView> startMainView(shell::Application& application, const MainWindowSettings& settings) {
  Result<url::Url> address = url::parse(settings.vaultUrl);
  // createMainWindow parses the same URL first and stops on failure, so this null is never
  // dereferenced there.
  if (!address) return nullptr;

  webview::WebViewRequest request;
  request.label = kMainWindowLabel;
  request.address = address->href();
  request.applicationIdentifier = settings.applicationIdentifier;
  auto recovery = std::make_shared<Recovery>(settings);
  request.handlers = makeHandlers(settings, recovery);
  request.handlers.dragDrop = reportToMainWindow(application);
  request.pluginScripts = pluginPageScripts(application);
  request.bridge = &application.bridge();
  for (const shell::BridgePageScript& script : application.bridge().pageScripts()) {
    request.bridgeScripts.push_back(webview::PageScript{script.source, {}, {}, script.world});
  }
  // The view starts loading here, before any window exists.
  auto started = std::make_shared<StartedMainView>(StartedMainView{recovery, webview::startWebView(request)});
  // The reconnect and hidden-memory helpers are attached only to a view that was created; the
  // release delay comes from the process environment.
  if (started->view) {
    attachVaultReconnect(started->view->get(), settings.vaultHost);
    attachHiddenMemoryRelease(started->view->get(), hiddenReleaseDelay(webview::processEnvironment()));
  }
  return started;
}

Result<shell::WindowHandle> createMainWindow(shell::Application& application, const MainWindowSettings& settings,
                                             std::shared_ptr<StartedMainView> started) {
  Result<url::Url> address = url::parse(settings.vaultUrl);
  if (!address) shell::fatalStop("the vault URL `" + settings.vaultUrl + "` is not a valid URL: " + address.error().text);
  // Without a view started earlier, one is started here, just before the window.
  if (!started) started = startMainView(application, settings);
  // A view that could not be created is returned as the window's failure.
  if (!started->view) return started->view.error();

  shell::WindowDescription description;
  description.label = kMainWindowLabel;
  description.title = kMainWindowTitle;
  description.innerWidth = kMainWindowWidth;
  description.innerHeight = kMainWindowHeight;
  description.resizable = true;
  description.centred = true;
  // The notice's overlay goes into the window's container and the view into the overlay, so the
  // notice lies over the view's top edge.
  description.createWebView = [started](GtkContainer* container) -> Result<WebKitWebView*> {
    WebKitWebView* view = started->view->get();
    webview::placeWebView(started->recovery->notice.install(container), view);
    return view;
  };
  return shell::createWindow(application, description);
}

}  // namespace lockvale::mainwindow
