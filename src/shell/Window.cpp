#include "shell/Window.h"

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "base/MainThread.h"
#include "shell/FrameExtentsRequest.h"
#include "shell/Shell.h"
#include "shell/WindowCentring.h"
#include "shell/WindowEventMessage.h"

namespace lockvale::shell {

GObjectRef<GdkPixbuf> pixbufFromImage(const RgbaImageView& image) {
  // The bytes are static (part of the program image): wrap them, do not copy.
  g_autoptr(GBytes) bytes = g_bytes_new_static(image.pixels, image.size);
  return GObjectRef<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height, image.width * 4));
}

namespace {

GObjectRef<GdkPixbuf> pixbufFromFile(const EncodedImageView& file) {
  g_autoptr(GBytes) bytes = g_bytes_new_static(file.bytes, file.length);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  return GObjectRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_stream(stream, nullptr, nullptr));
}

// The window icon at each size the program has: task switchers and docks
// pick the one nearest to what they show rather than scale the small one up.
void setWindowIcons(GtkWindow* window, const ShellConfiguration& configuration) {
  std::vector<GObjectRef<GdkPixbuf>> icons;
  if (configuration.defaultWindowIcon) icons.push_back(pixbufFromImage(*configuration.defaultWindowIcon));
  for (const EncodedImageView& file : configuration.largerWindowIcons) {
    // One that does not decode is left out; the others still serve.
    if (GObjectRef<GdkPixbuf> pixbuf = pixbufFromFile(file)) icons.push_back(std::move(pixbuf));
  }
  GList* list = nullptr;
  for (auto it = icons.rbegin(); it != icons.rend(); ++it) list = g_list_prepend(list, it->get());
  if (list) gtk_window_set_icon_list(window, list);
  g_list_free(list);
}

// The layout of the header bar's buttons under Wayland.
constexpr const char* kHeaderBarLayout = "menu:minimize,maximize,close";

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

// The time of a request to bring the window to the front. The person asked
// for it elsewhere (in the tray, by starting the program again), so the
// program holds no input event of that request: on X11 the server's current
// time stands for it, which a window manager's focus-stealing rule takes for
// a fresh request, where the time of the program's own last input would be
// an old one. Elsewhere GTK's own choice.
guint32 presentationTime(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdkWindow && GDK_IS_X11_WINDOW(gdkWindow)) return gdk_x11_get_server_time(gdkWindow);
#endif
  (void)window;
  return GDK_CURRENT_TIME;
}

// Window events reach the window's handlers through the loop, one at a
// time, after the GTK handler that noticed them has returned.
void postEvent(Window& window, WindowEvent event) {
  std::weak_ptr<Window> weak = window.weak_from_this();
  window.shell().loop().post([weak, event]() mutable {
    if (auto strong = weak.lock()) strong->deliver(event);
  });
}

// GTK's delete event never destroys the window by itself: the shell answers
// TRUE and lets the window's handlers decide in the loop.
gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
  postEvent(*static_cast<Window*>(data), CloseRequested{});
  return TRUE;
}

// Where and how large the window last was, in device pixels, so that only
// real changes are reported.
struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool known = false;
};

gboolean onConfigureEvent(GtkWidget* widget, GdkEventConfigure* configure, gpointer data) {
  auto* window = static_cast<Window*>(data);
  auto* last = static_cast<Geometry*>(g_object_get_data(G_OBJECT(widget), "lockvale-geometry"));
  const int scale = gtk_widget_get_scale_factor(widget);
  const Geometry now{configure->x * scale, configure->y * scale, configure->width * scale, configure->height * scale,
                     true};
  if (!last->known || now.width != last->width || now.height != last->height) {
    postEvent(*window, Resized{now.width, now.height});
  }
  if (!last->known || now.x != last->x || now.y != last->y) postEvent(*window, Moved{now.x, now.y});
  *last = now;
  return FALSE;
}

gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer data) {
  postEvent(*static_cast<Window*>(data), Focused{true});
  return FALSE;
}

gboolean onFocusOut(GtkWidget*, GdkEvent*, gpointer data) {
  postEvent(*static_cast<Window*>(data), Focused{false});
  return FALSE;
}

void onScaleFactorChanged(GObject* widget, GParamSpec*, gpointer data) {
  postEvent(*static_cast<Window*>(data), ScaleFactorChanged{gtk_widget_get_scale_factor(GTK_WIDGET(widget))});
}

}  // namespace

std::optional<WorkArea> primaryWorkArea() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor) return std::nullopt;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return WorkArea{area.x, area.y, area.width, area.height, gdk_monitor_get_scale_factor(monitor)};
}

bool prefersDarkTheme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return false;
  gboolean preferDark = FALSE;
  g_autofree char* themeName = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name", &themeName, NULL);
  const std::string name = themeName ? themeName : "";
  return preferDark || name.ends_with("-dark") || name.ends_with(":dark");
}

namespace {

constexpr const char* kWindowKey = "lockvale-window";

// Connected with the GTK window as its data, so the connection ends with it.
void onThemeChanged(GObject*, GParamSpec*, gpointer gtkWindow) {
  auto* window = static_cast<Window*>(g_object_get_data(G_OBJECT(gtkWindow), kWindowKey));
  if (window) postEvent(*window, ThemeChanged{prefersDarkTheme()});
}

void followWindowEvents(GtkWindow* raw, Window* window) {
  g_object_set_data(G_OBJECT(raw), kWindowKey, window);
  g_object_set_data_full(G_OBJECT(raw), "lockvale-geometry", new Geometry{},
                         [](gpointer geometry) { delete static_cast<Geometry*>(geometry); });
  g_signal_connect(raw, "configure-event", G_CALLBACK(onConfigureEvent), window);
  g_signal_connect(raw, "focus-in-event", G_CALLBACK(onFocusIn), window);
  g_signal_connect(raw, "focus-out-event", G_CALLBACK(onFocusOut), window);
  g_signal_connect(raw, "notify::scale-factor", G_CALLBACK(onScaleFactorChanged), window);
  if (GtkSettings* settings = gtk_settings_get_default()) {
    // Connected for the window's life only: the settings object outlives it.
    g_signal_connect_object(settings, "notify::gtk-theme-name", G_CALLBACK(onThemeChanged), raw, G_CONNECT_DEFAULT);
    g_signal_connect_object(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(onThemeChanged), raw,
                            G_CONNECT_DEFAULT);
  }
}

// A page that closes itself asks for the same as the close button. The view
// is never destroyed for it: a hidden window keeps its page alive.
// The view may outlive the window object, so it holds only a weak handle.
void onViewClose(WebKitWebView*, gpointer data) {
  if (auto window = static_cast<std::weak_ptr<Window>*>(data)->lock()) postEvent(*window, CloseRequested{});
}

void deleteWeakWindow(gpointer data, GClosure*) { delete static_cast<std::weak_ptr<Window>*>(data); }

void onDestroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<Window*>(data);
  window->shell().windowDestroyed(*window);
}

// The shell's own handler: every window event goes to the pages listening
// for it in this window; a close request that a page listens for is vetoed
// on the page's behalf.
void offerToPages(Window& window, WindowEvent& event) {
  std::optional<PageEvent> message = pageEventFor(event);
  if (!message) return;
  bridge::EventHub& events = window.shell().bridge().events();
  if (auto* close = std::get_if<CloseRequested>(&event); close && events.hasListener(message->name, window.label())) {
    close->veto();
  }
  events.emit(message->name, message->payload, window.label(),
              message->keptWhileHidden ? std::optional<std::string>(message->name) : std::nullopt);
}

}  // namespace

Window::Window(Shell& shell, std::string label, GObjectRef<GtkWindow> gtkWindow)
    : shell_(shell), label_(std::move(label)), gtkWindow_(std::move(gtkWindow)) {}

void Window::carryOut(std::function<void(Window&)> operation) {
  if (onMainThread()) {
    operation(*this);
    return;
  }
  auto self = shared_from_this();
  shell_.loop().post([self, operation = std::move(operation)] { operation(*self); });
}

Result<void> Window::show() {
  carryOut([](Window& window) {
    auto self = window.shared_from_this();
    window.shell_.loop().post([self] {
      GtkWindow* gtkWindow = self->gtkWindow();
      // GTK remembers a window hidden while minimised as minimised and would
      // map it so again; a hidden window comes back on the screen. A visible
      // minimised window is left as it is.
      if (!gtk_widget_get_visible(GTK_WIDGET(gtkWindow))) gtk_window_deiconify(gtkWindow);
      gtk_widget_show_all(GTK_WIDGET(gtkWindow));
    });
  });
  return success();
}

Result<void> Window::hide() {
  carryOut([](Window& window) {
    auto self = window.shared_from_this();
    window.shell_.loop().post([self] { gtk_widget_hide(GTK_WIDGET(self->gtkWindow())); });
  });
  return success();
}

Result<void> Window::focus() {
  carryOut([](Window& window) {
    // Looked at when the request is made: a hidden or minimised window is
    // left alone.
    if (!gtk_widget_get_visible(GTK_WIDGET(window.gtkWindow())) || isMinimised(window.gtkWindow())) return;
    auto self = window.shared_from_this();
    window.shell_.loop().post([self] { gtk_window_present_with_time(self->gtkWindow(), GDK_CURRENT_TIME); });
  });
  return success();
}

Result<void> Window::present() {
  carryOut([](Window& window) {
    auto self = window.shared_from_this();
    window.shell_.loop().post([self] {
      GtkWindow* gtkWindow = self->gtkWindow();
      // Also taken back for a hidden window: GTK would map it minimised again.
      gtk_window_deiconify(gtkWindow);
      gtk_widget_show_all(GTK_WIDGET(gtkWindow));
      gtk_window_present_with_time(gtkWindow, presentationTime(gtkWindow));
    });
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
  if (auto* close = std::get_if<CloseRequested>(&event); close && !close->vetoed) {
    gtk_widget_destroy(GTK_WIDGET(gtkWindow()));
  }
}

Result<WindowHandle> createWindow(Shell& shell, const WindowDescription& description) {
  requireMainThread();
  if (shell.window(description.label)) {
    return Error{"a window with the label `" + description.label + "` already exists"};
  }

  auto gtkWindow = GObjectRef<GtkWindow>::retain(GTK_WINDOW(gtk_application_window_new(shell.gtkApplication())));
  GtkWindow* raw = gtkWindow.get();
  auto window = std::make_shared<Window>(shell, description.label, gtkWindow);

  setWindowIcons(raw, shell.configuration());
  gtk_window_set_title(raw, description.title.c_str());
  gtk_window_set_default_size(raw, 1, 1);
  gtk_window_resize(raw, description.innerWidth, description.innerHeight);
  gtk_window_set_resizable(raw, description.resizable);
  if (description.maximised) gtk_window_maximize(raw);
  applyShellDefaults(raw);
  if (onWayland()) installWaylandHeaderBar(raw, description.title);
  if (description.centred) {
    const FrameExtents frame = requestFrameExtents(raw).value_or(FrameExtents{});
    if (auto position = centredPosition(primaryWorkArea(), description.innerWidth, description.innerHeight, frame)) {
      gtk_window_move(raw, position->x, position->y);
    }
  }

  g_signal_connect(raw, "delete-event", G_CALLBACK(onDeleteEvent), window.get());
  g_signal_connect(raw, "destroy", G_CALLBACK(onDestroy), window.get());
  followWindowEvents(raw, window.get());
  Window* self = window.get();
  window->onEvent([self](WindowEvent& event) { offerToPages(*self, event); });

  if (description.createWebView) {
    Result<WebKitWebView*> view = description.createWebView(GTK_CONTAINER(raw));
    if (!view) {
      gtk_widget_destroy(GTK_WIDGET(raw));
      return view.error();
    }
    window->attachWebView(*view);
  }

  Result<void> registered = shell.registerWindow(window);
  if (!registered) {
    gtk_widget_destroy(GTK_WIDGET(raw));
    return registered.error();
  }
  gtk_widget_show_all(GTK_WIDGET(raw));
  return window;
}

}  // namespace lockvale::shell
