#include "mainwindow/MainWindow.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "clipboard/ClipboardWatchScript.h"
#include "clipboard/VaultCopyGuard.h"
#include "clipboard/VaultCopyPolicy.h"
#include "downloads/DownloadSaving.h"
#include "downloads/SaveOutcomeBar.h"
#include "opener/DesktopHandOff.h"
#include "opener/OpenerLinkScript.h"
#include "base/FatalStop.h"
#include "base/Environment.h"
#include "webview/AutomationSwitch.h"
#include "webview/DragRegionScript.h"
#include "webview/WebView.h"
#include "mainwindow/DesktopHookScript.h"
#include "mainwindow/HiddenMemoryRelease.h"
#include "mainwindow/HiddenReleasePlan.h"
#include "mainwindow/KeptWindowSize.h"
#include "mainwindow/NavigationPolicy.h"
#include "mainwindow/ReloadNotice.h"
#include "mainwindow/VaultReconnect.h"
#include "mainwindow/WebProcessRecovery.h"

namespace lockvale::mainwindow {
namespace {

void restorePage(WebKitWebView* view, const std::string& address) {
  webkit_web_view_load_uri(view, address.c_str());
}

// Bringing the vault page back after its web process died.
struct Recovery {
  explicit Recovery(const MainWindowSettings& settings)
      : plan(settings.vaultHost, settings.vaultUrl),
        // The notice is a member: its callback cannot outlive `this`.
        notice([this](GtkWidget* content) {
          if (WEBKIT_IS_WEB_VIEW(content)) restorePage(WEBKIT_WEB_VIEW(content), plan.pageToRestore());
        }) {}
  Recovery(const Recovery&) = delete;
  Recovery& operator=(const Recovery&) = delete;

  WebProcessRecovery plan;
  ReloadNotice notice;
};

void onProcessTerminated(Recovery& recovery, WebKitWebView* view) {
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
  if (event == webview::PageLoadEvent::Started) recovery.plan.pageCommitted(address);
  if (event == webview::PageLoadEvent::Finished) evaluateDesktopHookScript(view);
}

// File drags on the view become the main window's drag events, which the
// shell also offers to listening pages. The window is looked up when the
// event is delivered, so a drag reported while it is built or after it is
// gone reaches nobody.
webview::DragDropReport reportToMainWindow(shell::Shell& shell) {
  return [&shell](const shell::DragDrop& drag) {
    shell.loop().post([&shell, drag] {
      if (shell::WindowHandle window = shell.window(kMainWindowLabel)) {
        shell::WindowEvent event = drag;
        window->deliver(event);
      }
    });
  };
}

// The folder of a saved file, shown by the desktop's file manager.
void openFolder(const std::string& folder) {
  g_autofree char* address = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
  if (address) (void)opener::handOffToDesktop(address, true);
}

// Downloads of the view go to the save dialog; the bar tells what became of them.
struct Saving {
  explicit Saving(const MainWindowSettings& settings)
      : outcomes(openFolder), downloads(std::make_shared<downloads::DownloadSaving>(settings.vaultHost, outcomes)) {}
  Saving(const Saving&) = delete;
  Saving& operator=(const Saving&) = delete;

  downloads::SaveOutcomeBar outcomes;
  std::shared_ptr<downloads::DownloadSaving> downloads;
};

webview::WebViewHandlers makeHandlers(const MainWindowSettings& settings, const std::shared_ptr<Recovery>& recovery,
                                      const std::shared_ptr<Saving>& saving) {
  auto policy = std::make_shared<NavigationPolicy>(
      settings.vaultHost, opener::handOffToDesktop,
      [downloads = saving->downloads](const url::Url& destination) {
        const std::optional<bool> save = downloads->judgeSaveNavigation(destination);
        if (!save) return NavigationPolicy::SaveAnswer::NotASave;
        return *save ? NavigationPolicy::SaveAnswer::Save : NavigationPolicy::SaveAnswer::Refused;
      });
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

// External links and window.open go to the desktop; presses on drag regions
// move the window; the vault's copies of a selection are told to the
// clipboard guard, from a script world of the watch script's own.
std::vector<webview::PageScript> windowPageScripts(const std::string& vaultOrigin) {
  return {webview::PageScript{opener::openerLinkScript()},
          webview::PageScript{std::string(webview::dragRegionScript())},
          webview::PageScript{clipboard::clipboardWatchScript(vaultOrigin), {}, {}, clipboard::kClipboardWatchWorld}};
}

// The vault's text on the clipboard is marked as a secret and cleared after
// a while, and at the orderly exit.
void guardVaultCopies(shell::Shell& shell, WebKitWebView* view, const std::string& vaultOrigin) {
  Environment environment = processEnvironment();
  const std::chrono::milliseconds lifetime = clipboard::vaultCopyLifetime(
      webview::automationSwitchOn(environment), environment.variable(clipboard::kVaultCopyLifetimeSwitch));
  std::shared_ptr<clipboard::VaultCopyGuard> guard =
      clipboard::VaultCopyGuard::start(clipboard::VaultCopySettings{vaultOrigin, lifetime});
  guard->watchView(view);
  shell.addExitCleanup([guard] { guard->clearAtExit(); });
}

// A close request is vetoed and the window hidden: the vault page keeps
// running. The handler keeps its own handle: the window lives as long as the
// process, so it never has to be looked up again.
void hideOnClose(const shell::WindowHandle& window) {
  window->onEvent([held = window](shell::WindowEvent& event) {
    auto* close = std::get_if<shell::CloseRequested>(&event);
    if (!close) return;
    close->veto();
    (void)held->hide();
  });
}

}  // namespace

struct StartedMainView {
  std::shared_ptr<Recovery> recovery;
  std::shared_ptr<Saving> saving;
  Result<GObjectRef<WebKitWebView>> view;
  // Where the window's size is kept between runs; none: not kept.
  std::optional<std::string> sizeFile;
};

std::shared_ptr<StartedMainView> startMainView(shell::Shell& shell, const MainWindowSettings& settings) {
  Result<url::Url> address = url::parse(settings.vaultUrl);
  if (!address) fatalStop("the vault URL `" + settings.vaultUrl + "` is not a valid URL: " + address.error().text);

  webview::WebViewRequest request;
  request.label = kMainWindowLabel;
  request.address = address->href();
  request.applicationIdentifier = settings.applicationIdentifier;
  auto recovery = std::make_shared<Recovery>(settings);
  auto saving = std::make_shared<Saving>(settings);
  request.handlers = makeHandlers(settings, recovery, saving);
  request.handlers.dragDrop = reportToMainWindow(shell);
  const std::string vaultOrigin = address->origin().serialize();
  request.pageScripts = windowPageScripts(vaultOrigin);
  request.bridge = &shell.bridge();
  for (const bridge::BridgePageScript& script : shell.bridge().pageScripts()) {
    request.bridgeScripts.push_back(webview::PageScript{script.source, {}, {}, script.world});
  }
  auto started = std::make_shared<StartedMainView>(StartedMainView{
      recovery, saving, webview::startWebView(request), keptWindowSizeFile(settings.applicationIdentifier)});
  if (started->view) {
    saving->downloads->attach(started->view->get());
    attachVaultReconnect(started->view->get(), settings.vaultHost);
    attachHiddenMemoryRelease(started->view->get(), hiddenReleaseDelay(processEnvironment()));
    guardVaultCopies(shell, started->view->get(), vaultOrigin);
  }
  return started;
}

Result<shell::WindowHandle> createMainWindow(shell::Shell& shell, std::shared_ptr<StartedMainView> started) {
  if (!started->view) return started->view.error();

  shell::WindowDescription description;
  description.label = kMainWindowLabel;
  description.title = kMainWindowTitle;
  const WindowSize opened = startSize(started->sizeFile);
  description.innerWidth = opened.width;
  description.innerHeight = opened.height;
  description.maximised = opened.maximised;
  description.resizable = true;
  description.centred = true;
  description.createWebView = [started](GtkContainer* container) -> Result<WebKitWebView*> {
    WebKitWebView* view = started->view->get();
    webview::placeWebView(started->recovery->notice.install(started->saving->outcomes.install(container)), view);
    return view;
  };
  Result<shell::WindowHandle> window = shell::createWindow(shell, description);
  if (!window) return window;
  hideOnClose(*window);
  if (started->sizeFile) keepSizeWhenHidden((*window)->gtkWindow(), *started->sizeFile, opened);
  return window;
}

}  // namespace lockvale::mainwindow
