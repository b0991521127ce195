#include "mainwindow/MainWindow.h"

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/Environment.h"
#include "base/FatalStop.h"
#include "base/Log.h"
#include "base/MainThread.h"
#include "clipboard/ClipboardWatchScript.h"
#include "clipboard/VaultCopyGuard.h"
#include "clipboard/VaultCopyPolicy.h"
#include "downloads/DownloadSaving.h"
#include "downloads/SaveOutcomeBar.h"
#include "mainwindow/DesktopHookScript.h"
#include "mainwindow/HiddenMemoryRelease.h"
#include "mainwindow/HiddenReleasePlan.h"
#include "mainwindow/NavigationPolicy.h"
#include "mainwindow/VaultReconnect.h"
#include "mainwindow/WebProcessRecovery.h"
#include "mainwindow/WindowSizeMemory.h"
#include "opener/DesktopHandOff.h"
#include "opener/OpenerLinkScript.h"
#include "shell/OverlayBar.h"
#include "shell/Window.h"
#include "webview/AutomationSwitch.h"
#include "webview/DragRegionScript.h"
#include "webview/WebDataDirectory.h"
#include "webview/WebView.h"

namespace lockvale::mainwindow {

// --- The size the window opens with, kept across runs ---
// The window `main` opens with the size and maximised state it was left with
// (its position is the desktop's): read at the start, written each time the
// window is hidden, whether closed to the tray or at the exit.
namespace {

// What is known of the window's size between two hides, in the logical
// pixels of gtk_window_get_size.
struct Size {
  int width = 0;
  int height = 0;
};

struct SizeKeeper {
  std::string file;
  // The size of the last configure event, whatever the window's state: by
  // the time the window is hidden, every state change before it has been
  // handled too, so if the window is then neither maximised nor otherwise
  // arranged, this is its own size, even when no allocation has followed the
  // last resize yet.
  Size configured;
  // The size of the last allocation while the window was not arranged by the
  // desktop: the size it goes back to from maximised. Allocations come after
  // the state change that the same desktop action brings, where a configure
  // event of a maximising window manager may come before it.
  Size allocated;
  // What the file would open the window with now.
  WindowSize kept;
};

bool arrangedByTheDesktop(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window) return false;
  const GdkWindowState state = gdk_window_get_state(window);
  return (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED)) != 0;
}

Size currentSize(GtkWidget* widget) {
  Size size;
  gtk_window_get_size(GTK_WINDOW(widget), &size.width, &size.height);
  return size;
}

gboolean onConfigure(GtkWidget* widget, GdkEvent*, gpointer data) {
  static_cast<SizeKeeper*>(data)->configured = currentSize(widget);
  return FALSE;
}

void onSizeAllocate(GtkWidget* widget, GdkRectangle*, gpointer data) {
  if (!arrangedByTheDesktop(widget)) static_cast<SizeKeeper*>(data)->allocated = currentSize(widget);
}

void onHide(GtkWidget* widget, gpointer data) {
  auto* keeper = static_cast<SizeKeeper*>(data);
  const bool arranged = arrangedByTheDesktop(widget);
  const Size own = arranged ? keeper->allocated : keeper->configured;
  const WindowSize now{own.width, own.height, gtk_window_is_maximized(GTK_WINDOW(widget)) == TRUE};
  if (now == keeper->kept || now.width <= 0 || now.height <= 0) return;
  // The window leaves the screen first; the file can take its time.
  gdk_display_flush(gtk_widget_get_display(widget));
  if (Result<void> written = writeWindowSize(keeper->file, now); !written) {
    logWarning("the window's size is not kept for the next start: " + written.error().text);
    return;
  }
  keeper->kept = now;
}

std::optional<AvailableArea> primaryArea() {
  std::optional<shell::WorkArea> area = shell::primaryWorkArea();
  if (!area) return std::nullopt;
  return AvailableArea{area->width, area->height};
}

// The file in the web data directory of `applicationIdentifier`; none when
// there is no such directory (no home), and then nothing is kept.
std::optional<std::string> keptWindowSizeFile(const std::string& applicationIdentifier) {
  std::optional<std::string> directory = webview::resolveWebDataDirectory(processEnvironment(), applicationIdentifier);
  if (!directory) return std::nullopt;
  return *directory + "/" + kWindowSizeFileName;
}

// The size a start opens the window with, from the file (if any) and the
// primary monitor's work area.
WindowSize startSize(const std::optional<std::string>& file) {
  return chooseStartSize(file ? readWindowSize(*file) : std::nullopt, primaryArea());
}

// From now on the window's size when not maximised, and whether it is
// maximised, are written to `file` whenever the window is hidden and they
// differ from what the file holds. `opened` is what the window was built with.
void keepSizeWhenHidden(GtkWindow* window, const std::string& file, const WindowSize& opened) {
  requireMainThread();
  const Size size{opened.width, opened.height};
  auto* keeper = new SizeKeeper{file, size, size, opened};
  g_object_set_data_full(G_OBJECT(window), "lockvale-size-keeper", keeper,
                         [](gpointer data) { delete static_cast<SizeKeeper*>(data); });
  g_signal_connect(window, "configure-event", G_CALLBACK(onConfigure), keeper);
  g_signal_connect(window, "size-allocate", G_CALLBACK(onSizeAllocate), keeper);
  g_signal_connect(window, "hide", G_CALLBACK(onHide), keeper);
}

// --- The notice shown when automatic reloads have stopped ---
// The in-window message shown when the vault page's process keeps dying and
// automatic reloads have stopped: one line of text and a Reload button, laid
// over the top of the view.

class ReloadNotice {
 public:
  // `reload` is called with the widget the notice lies over (the view).
  explicit ReloadNotice(std::function<void(GtkWidget* content)> reload);
  // The bar's signal handler holds this object's address.
  ReloadNotice(const ReloadNotice&) = delete;
  ReloadNotice& operator=(const ReloadNotice&) = delete;

  // Puts an overlay into `container` and returns it: the view goes into it
  // and fills it, the notice (hidden until show) lies over its top edge.
  GtkContainer* install(GtkContainer* container);

  void show();
  void hide();

 private:
  static void onResponse(GtkInfoBar* bar, gint response, gpointer self);

  std::function<void(GtkWidget*)> reload_;
  GtkWidget* overlay_ = nullptr;  // owned by the window
  GtkWidget* bar_ = nullptr;      // owned by the overlay, which lives as long as the window
  GtkWidget* button_ = nullptr;   // owned by the bar
};

constexpr gint kReloadResponse = 1;
constexpr const char* kMessage = "The vault page stopped working several times in a row.";

ReloadNotice::ReloadNotice(std::function<void(GtkWidget*)> reload) : reload_(std::move(reload)) {}

GtkContainer* ReloadNotice::install(GtkContainer* container) {
  bar_ = gtk_info_bar_new();
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), GTK_MESSAGE_WARNING);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_))), gtk_label_new(kMessage));
  button_ = gtk_info_bar_add_button(GTK_INFO_BAR(bar_), "_Reload", kReloadResponse);
  gtk_info_bar_set_default_response(GTK_INFO_BAR(bar_), kReloadResponse);
  g_signal_connect(bar_, "response", G_CALLBACK(onResponse), this);
  overlay_ = shell::addOverlayBar(container, bar_, GTK_ALIGN_START);
  return GTK_CONTAINER(overlay_);
}

void ReloadNotice::show() {
  // The view may lose its process before it is placed in the window.
  if (!bar_) return;
  gtk_widget_show(bar_);
  // Focused, so that the keyboard's Enter reloads at once.
  gtk_widget_grab_focus(button_);
}

void ReloadNotice::hide() { gtk_widget_hide(bar_); }

void ReloadNotice::onResponse(GtkInfoBar*, gint response, gpointer self) {
  auto* notice = static_cast<ReloadNotice*>(self);
  if (response != kReloadResponse) return;
  notice->hide();
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(notice->overlay_));
  if (content && notice->reload_) notice->reload_(content);
}

// --- The view: its recovery, saving, handlers and page scripts ---

void restorePage(WebKitWebView* view, const std::string& address) { webkit_web_view_load_uri(view, address.c_str()); }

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
      settings.vaultHost, opener::handOffToDesktop, [downloads = saving->downloads](const url::Url& destination) {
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
  auto started = std::make_shared<StartedMainView>(StartedMainView{recovery, saving, webview::startWebView(request),
                                                                   keptWindowSizeFile(settings.applicationIdentifier)});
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
