#include "shell/Window.h"

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "shell/Application.h"
#include "shell/MainThread.h"
#include "shell/WindowCentring.h"

namespace lockvale::shell {
namespace {

// The layout of the header bar's buttons under Wayland.
constexpr const char* kHeaderBarLayout = "menu:minimize,maximize,close";

GObjectRef<GdkPixbuf> pixbufFromImage(const RgbaImageView& image) {
  // The bytes are static (part of the program image): wrap them, do not copy.
  g_autoptr(GBytes) bytes = g_bytes_new_static(image.pixels, image.size);
  return GObjectRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width,
                                                                image.height, image.width * 4));
}

std::optional<WorkArea> primaryWorkArea() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor) return std::nullopt;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return WorkArea{area.x, area.y, area.width, area.height, gdk_monitor_get_scale_factor(monitor)};
}

bool onWayland() {
#ifdef GDK_WINDOWING_WAYLAND
  return GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default());
#else
  return false;
#endif
}

void installWaylandHeaderBar(GtkWindow* window, const std::string& title) {
  GtkWidget* headerBar = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(headerBar), title.c_str());
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(headerBar), TRUE);
  gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(headerBar), kHeaderBarLayout);
  gtk_window_set_titlebar(window, headerBar);
}

void applyShellDefaults(GtkWindow* window) {
  gtk_window_set_decorated(window, TRUE);
  gtk_window_set_deletable(window, TRUE);
  gtk_window_set_accept_focus(window, TRUE);
  gtk_window_set_skip_taskbar_hint(window, FALSE);
  gtk_window_set_keep_above(window, FALSE);
  gtk_window_set_keep_below(window, FALSE);
}

bool isMinimised(GtkWindow* window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  return gdkWindow && (gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

// A close request is decided by the window's handlers in the loop, never by
// GTK or the engine on their own.
void postCloseRequest(Window& window) {
  std::weak_ptr<Window> weak = window.weak_from_this();
  window.application().loop().post([weak] {
    if (auto strong = weak.lock()) {
      WindowEvent event = CloseRequested{};
      strong->deliver(event);
    }
  });
}

// GTK's delete event never destroys the window by itself: the shell answers
// TRUE and lets the window's handlers decide.
gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
  postCloseRequest(*static_cast<Window*>(data));
  return TRUE;
}

// A page that closes itself asks for the same as the close button. The view
// is never destroyed for it: a hidden window keeps its page alive.
// The view may outlive the window object, so it holds only a weak handle.
void onViewClose(WebKitWebView*, gpointer data) {
  if (auto window = static_cast<std::weak_ptr<Window>*>(data)->lock()) postCloseRequest(*window);
}

void deleteWeakWindow(gpointer data, GClosure*) { delete static_cast<std::weak_ptr<Window>*>(data); }

void onDestroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  window->application().windowDestroyed(*window);
}

// The shell's own close handler: page scripts that subscribed to window
// events are offered the close request and veto on its behalf. Pages cannot
// subscribe yet, so there is nobody to offer it to.
void offerCloseToPageSubscribers(WindowEvent&) {}

}  // namespace

Window::Window(Application& application, std::string label, GObjectRef<GtkWindow> gtkWindow)
    : application_(application), label_(std::move(label)), gtkWindow_(std::move(gtkWindow)) {}

void Window::carryOut(std::function<void(Window&)> operation) {
  if (onMainThread()) {
    operation(*this);
    return;
  }
  auto self = shared_from_this();
  application_.loop().post([self, operation = std::move(operation)] { operation(*self); });
}

Result<void> Window::show() {
  carryOut([](Window& window) {
    auto self = window.shared_from_this();
    window.application_.loop().post([self] { gtk_widget_show_all(GTK_WIDGET(self->gtkWindow())); });
  });
  return success();
}

Result<void> Window::hide() {
  carryOut([](Window& window) {
    auto self = window.shared_from_this();
    window.application_.loop().post([self] { gtk_widget_hide(GTK_WIDGET(self->gtkWindow())); });
  });
  return success();
}

Result<void> Window::focus() {
  carryOut([](Window& window) {
    // Looked at when the request is made: a hidden or minimised window is
    // left alone.
    if (!gtk_widget_get_visible(GTK_WIDGET(window.gtkWindow())) || isMinimised(window.gtkWindow())) return;
    auto self = window.shared_from_this();
    window.application_.loop().post([self] { gtk_window_present_with_time(self->gtkWindow(), GDK_CURRENT_TIME); });
  });
  return success();
}

void Window::attachWebView(WebKitWebView* view) {
  webView_ = GObjectRef<WebKitWebView>::retain(view);
  g_signal_connect_data(view, "close", G_CALLBACK(onViewClose), new std::weak_ptr<Window>(weak_from_this()),
                        deleteWeakWindow, GConnectFlags{});
}

int Window::onEvent(WindowEventHandler handler) {
  const int id = nextHandlerId_++;
  handlers_.emplace(id, std::move(handler));
  return id;
}

void Window::deliver(WindowEvent& event) {
  const auto handlers = handlers_;
  for (const auto& [id, handler] : handlers) handler(event);
  application_.notify(RunNotice::WindowEvent);
  if (auto* close = std::get_if<CloseRequested>(&event); close && !close->vetoed) {
    gtk_widget_destroy(GTK_WIDGET(gtkWindow()));
  }
}

Result<WindowHandle> createWindow(Application& application, const WindowDescription& description) {
  if (application.window(description.label)) {
    return Error{"a window with the label `" + description.label + "` already exists"};
  }

  auto gtkWindow = GObjectRef<GtkWindow>::retain(GTK_WINDOW(gtk_application_window_new(application.gtkApplication())));
  GtkWindow* raw = gtkWindow.get();
  auto window = std::make_shared<Window>(application, description.label, gtkWindow);

  if (const auto& icon = application.configuration().defaultWindowIcon) {
    auto pixbuf = pixbufFromImage(*icon);
    gtk_window_set_icon(raw, pixbuf.get());
  }
  gtk_window_set_title(raw, description.title.c_str());
  gtk_window_set_default_size(raw, 1, 1);
  gtk_window_resize(raw, description.innerWidth, description.innerHeight);
  gtk_window_set_resizable(raw, description.resizable);
  applyShellDefaults(raw);
  if (onWayland()) installWaylandHeaderBar(raw, description.title);
  if (description.centred) {
    if (auto position = centredPosition(primaryWorkArea(), description.innerWidth, description.innerHeight)) {
      gtk_window_move(raw, position->x, position->y);
    }
  }

  g_signal_connect(raw, "delete-event", G_CALLBACK(onDeleteEvent), window.get());
  g_signal_connect(raw, "destroy", G_CALLBACK(onDestroy), window.get());
  window->onEvent(offerCloseToPageSubscribers);

  if (description.createWebView) {
    Result<WebKitWebView*> view = description.createWebView(GTK_CONTAINER(raw));
    if (!view) {
      gtk_widget_destroy(GTK_WIDGET(raw));
      return view.error();
    }
    window->attachWebView(*view);
  }

  Result<void> registered = application.registerWindow(window);
  if (!registered) {
    gtk_widget_destroy(GTK_WIDGET(raw));
    return registered.error();
  }
  gtk_widget_show_all(GTK_WIDGET(raw));
  return window;
}

}  // namespace lockvale::shell
