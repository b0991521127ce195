#pragma once
// A native window of the shell: a GTK application window registered under a
// label, with its embedded web view and its event handlers.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/GObjectRef.h"
#include "base/Result.h"
#include "shell/WindowCentring.h"
#include "shell/WindowEvent.h"

namespace lockvale::shell {

struct RgbaImageView;

// An image of the program (its icon) as a pixbuf; the pixels, which live in
// the program image, are wrapped, not copied.
GObjectRef<GdkPixbuf> pixbufFromImage(const RgbaImageView& image);

class Shell;

struct LogicalPosition {
  int x = 0;
  int y = 0;
};

// What a window is built from. Properties not named here keep the shell's
// defaults: decorated, deletable, visible, accepting focus, no size limits.
struct WindowDescription {
  std::string label;
  std::string title;
  int innerWidth = 800;
  int innerHeight = 600;
  bool resizable = true;
  bool centred = false;
  // Opened maximised; the inner size is then the size it is restored to.
  bool maximised = false;
  // Builds the window's content (its web view) inside the given container.
  std::function<Result<WebKitWebView*>(GtkContainer*)> createWebView;
};

using WindowEventHandler = std::function<void(WindowEvent&)>;

class Window : public std::enable_shared_from_this<Window> {
 public:
  Window(Shell& shell, std::string label, GObjectRef<GtkWindow> gtkWindow);

  const std::string& label() const { return label_; }
  Shell& shell() const { return shell_; }
  GtkWindow* gtkWindow() const { return gtkWindow_.get(); }
  WebKitWebView* webView() const { return webView_.get(); }

  // Window operations follow the dispatch rule: requested on the main thread
  // they are carried out within the call, their GTK effect in a later loop
  // iteration; requested elsewhere they are posted to the loop.
  Result<void> show();
  Result<void> hide();
  Result<void> focus();
  // Brings the window in front of the person who asked for it, however it
  // was left: shown if hidden, restored if minimised, then raised and
  // focused. What the tray's Show and a later start of the program do.
  Result<void> present();

  // Subscribes to every event of this window; returns the subscription id.
  int onEvent(WindowEventHandler handler);

  // Used by the shell while it builds and runs the window.
  // The view's own close request (a page calling window.close) is treated
  // like the window's close button.
  void attachWebView(WebKitWebView* view);
  void deliver(WindowEvent& event);

 private:
  void carryOut(std::function<void(Window&)> operation);

  Shell& shell_;
  std::string label_;
  GObjectRef<GtkWindow> gtkWindow_;
  // Held with a reference of its own so that it stays valid even if the
  // widget is taken out of the window.
  GObjectRef<WebKitWebView> webView_;
  // Handlers sit in a map keyed by subscription id; their call order is not
  // part of the contract.
  std::map<int, WindowEventHandler> handlers_;
  int nextHandlerId_ = 1;
};

using WindowHandle = std::shared_ptr<Window>;

// Builds, registers and shows a window with its web view. Refuses a label that
// is already registered. Main thread only.
Result<WindowHandle> createWindow(Shell& shell, const WindowDescription& description);

// The primary monitor's work area as GDK reports it; none without a primary
// monitor.
std::optional<WorkArea> primaryWorkArea();

// Whether the desktop's GTK theme is a dark one.
bool prefersDarkTheme();

}  // namespace lockvale::shell
