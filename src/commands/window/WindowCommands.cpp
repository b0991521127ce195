// window/*: queries on the windows and monitors, and the one change pages
// may make, toggling the maximised state. Positions and sizes are in device
// pixels (logical pixels times the scale factor).

#include "bridge/Arguments.h"
#include "commands/CommandFamilies.h"
#include "commands/TargetWindow.h"

namespace lockvale::commands {
namespace {

using nlohmann::json;
using WindowQuery = std::function<json(shell::Window&)>;

// point and extent are the two JSON shapes that every position and size reply here reuses.
json point(int x, int y) { return json{{"x", x}, {"y", y}}; }
json extent(int width, int height) { return json{{"width", width}, {"height", height}}; }

// A null monitor yields JSON null, which current_monitor and primary_monitor pass on when GDK
// finds none. Geometry and work area are logical, and each is multiplied by that monitor's own
// factor: a 1920x1080 area at scale 2 is reported as 3840x2160.
json monitorDescription(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry;
  GdkRectangle workArea;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &workArea);
  // The model string may be absent; it then becomes a null name rather than an empty one.
  const char* model = gdk_monitor_get_model(monitor);
  return json{
      {"name", model ? json(model) : json(nullptr)},
      {"position", point(geometry.x * scale, geometry.y * scale)},
      {"size", extent(geometry.width * scale, geometry.height * scale)},
      {"workArea", json{{"position", point(workArea.x * scale, workArea.y * scale)},
                        {"size", extent(workArea.width * scale, workArea.height * scale)}}},
      {"scaleFactor", scale},
  };
}

// A window not yet realised has no GdkWindow; no flag is then set, so is_fullscreen, is_minimized
// and is_always_on_top answer false.
GdkWindowState stateOf(shell::Window& window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window.gtkWindow()));
  return gdkWindow ? gdk_window_get_state(gdkWindow) : GdkWindowState(0);
}

bool hasState(shell::Window& window, GdkWindowState flag) { return (stateOf(window) & flag) != 0; }

// The client area's origin on screen; without a GdkWindow it stays at 0,0 instead of failing.
json innerPosition(shell::Window& window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window.gtkWindow()));
  int x = 0;
  int y = 0;
  if (gdkWindow) gdk_window_get_origin(gdkWindow, &x, &y);
  const int scale = scaleOf(window);
  return point(x * scale, y * scale);
}

// gtk_window_get_size reports logical pixels, and they are multiplied to device pixels like every
// other size here.
json innerSize(shell::Window& window) {
  int width = 0;
  int height = 0;
  gtk_window_get_size(window.gtkWindow(), &width, &height);
  const int scale = scaleOf(window);
  return extent(width * scale, height * scale);
}

// The frame extents include the decorations, which is what separates the outer_* answers from the
// inner_* ones; an unrealised window gets an all-zero rectangle.
GdkRectangle frameOf(shell::Window& window) {
  GdkRectangle frame{0, 0, 0, 0};
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window.gtkWindow()));
  if (gdkWindow) gdk_window_get_frame_extents(gdkWindow, &frame);
  return frame;
}

json outerPosition(shell::Window& window) {
  const GdkRectangle frame = frameOf(window);
  const int scale = scaleOf(window);
  return point(frame.x * scale, frame.y * scale);
}

json outerSize(shell::Window& window) {
  const GdkRectangle frame = frameOf(window);
  const int scale = scaleOf(window);
  return extent(frame.width * scale, frame.height * scale);
}

// Without a GdkWindow or a default display the reply is null instead of a monitor.
json currentMonitor(shell::Window& window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window.gtkWindow()));
  GdkDisplay* display = gdk_display_get_default();
  return monitorDescription(gdkWindow && display ? gdk_display_get_monitor_at_window(display, gdkWindow) : nullptr);
}

// The pointer position is scaled by the target window's factor, not by the factor of the monitor
// under the pointer; with no display, seat or pointer the answer is 0,0.
json cursorPosition(shell::Window& window) {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  int x = 0;
  int y = 0;
  if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
  const int scale = scaleOf(window);
  return point(x * scale, y * scale);
}

// The only command in this family that changes a window: it flips the current maximised state and
// answers null.
json toggleMaximize(shell::Window& window) {
  GtkWindow* gtkWindow = window.gtkWindow();
  if (gtk_window_is_maximized(gtkWindow)) {
    gtk_window_unmaximize(gtkWindow);
  } else {
    gtk_window_maximize(gtkWindow);
  }
  return nullptr;
}

// With no default display the count is 0, so available_monitors answers an empty array and
// monitor_from_point answers null.
std::vector<GdkMonitor*> monitors() {
  std::vector<GdkMonitor*> all;
  GdkDisplay* display = gdk_display_get_default();
  const int count = display ? gdk_display_get_n_monitors(display) : 0;
  for (int i = 0; i < count; ++i) all.push_back(gdk_display_get_monitor(display, i));
  return all;
}

// The monitor whose area, in device pixels, holds the point.
Result<json> monitorFromPoint(const bridge::CommandCall& call) {
  // Both coordinates are required numbers; a missing or mistyped one returns its argument error
  // before any monitor is looked at.
  Result<double> x = bridge::requiredNumber(call.args, "x", call.command);
  if (!x) return x.error();
  Result<double> y = bridge::requiredNumber(call.args, "y", call.command);
  if (!y) return y.error();
  for (GdkMonitor* monitor : monitors()) {
    const int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    const double left = area.x * scale;
    const double top = area.y * scale;
    // The test is half-open in device pixels, with each monitor's origin scaled by its own factor:
    // for a monitor at 1920,0 sized 1920x1080 at scale 1, x=1920 is on it but x=3840 is not. The
    // first monitor that matches wins.
    if (*x >= left && *x < left + area.width * scale && *y >= top && *y < top + area.height * scale) {
      return monitorDescription(monitor);
    }
  }
  // A point outside every monitor answers null, not an error.
  return json(nullptr);
}

// The target window is resolved first; a lookup error is returned unchanged and the query never
// runs, so every query may assume a live window.
void addQuery(bridge::CommandFamily& family, shell::Shell& shell, const std::string& command, WindowQuery query) {
  // shell is captured by reference, so the Shell must outlive the family.
  family.add(command, [&shell, query = std::move(query)](const bridge::CommandCall& call) -> Result<json> {
    Result<shell::WindowHandle> window = targetWindow(shell, call);
    if (!window) return window.error();
    return query(**window);
  });
}

}  // namespace

bridge::CommandFamily windowCommands(shell::Shell& shell) {
  bridge::CommandFamily family{"window", {}};
  // The monitor commands take no window argument and ignore the call.
  family.add("available_monitors", [](const bridge::CommandCall&) -> Result<json> {
    json all = json::array();
    for (GdkMonitor* monitor : monitors()) all.push_back(monitorDescription(monitor));
    return all;
  });
  family.add("primary_monitor", [](const bridge::CommandCall&) -> Result<json> {
    GdkDisplay* display = gdk_display_get_default();
    return monitorDescription(display ? gdk_display_get_primary_monitor(display) : nullptr);
  });
  family.add("monitor_from_point", monitorFromPoint);
  // Answers every label the shell knows, whether or not its window has a web view.
  family.add("list", [&shell](const bridge::CommandCall&) -> Result<json> { return json(shell.windowLabels()); });

  addQuery(family, shell, "current_monitor", currentMonitor);
  addQuery(family, shell, "cursor_position", cursorPosition);
  addQuery(family, shell, "inner_position", innerPosition);
  addQuery(family, shell, "inner_size", innerSize);
  addQuery(family, shell, "outer_position", outerPosition);
  addQuery(family, shell, "outer_size", outerSize);
  // Registered through addQuery so that it resolves its window the same way, even though it
  // changes state.
  addQuery(family, shell, "toggle_maximize", toggleMaximize);
  addQuery(family, shell, "is_always_on_top",
           [](shell::Window& w) { return json(hasState(w, GDK_WINDOW_STATE_ABOVE)); });
  addQuery(family, shell, "is_closable",
           [](shell::Window& w) { return json(bool(gtk_window_get_deletable(w.gtkWindow()))); });
  addQuery(family, shell, "is_decorated",
           [](shell::Window& w) { return json(bool(gtk_window_get_decorated(w.gtkWindow()))); });
  addQuery(family, shell, "is_enabled",
           [](shell::Window& w) { return json(bool(gtk_widget_is_sensitive(GTK_WIDGET(w.gtkWindow())))); });
  addQuery(family, shell, "is_focused",
           [](shell::Window& w) { return json(bool(gtk_window_is_active(w.gtkWindow()))); });
  addQuery(family, shell, "is_fullscreen",
           [](shell::Window& w) { return json(hasState(w, GDK_WINDOW_STATE_FULLSCREEN)); });
  // A window that cannot be resized cannot be maximised either.
  addQuery(family, shell, "is_maximizable",
           [](shell::Window& w) { return json(bool(gtk_window_get_resizable(w.gtkWindow()))); });
  addQuery(family, shell, "is_maximized",
           [](shell::Window& w) { return json(bool(gtk_window_is_maximized(w.gtkWindow()))); });
  // GTK offers no way to forbid minimising.
  addQuery(family, shell, "is_minimizable", [](shell::Window&) { return json(true); });
  addQuery(family, shell, "is_minimized",
           [](shell::Window& w) { return json(hasState(w, GDK_WINDOW_STATE_ICONIFIED)); });
  addQuery(family, shell, "is_resizable",
           [](shell::Window& w) { return json(bool(gtk_window_get_resizable(w.gtkWindow()))); });
  addQuery(family, shell, "is_visible",
           [](shell::Window& w) { return json(bool(gtk_widget_get_visible(GTK_WIDGET(w.gtkWindow())))); });
  addQuery(family, shell, "scale_factor", [](shell::Window& w) { return json(scaleOf(w)); });
  // The theme comes from a program-wide preference, whichever window is targeted, yet the label
  // must still resolve.
  addQuery(family, shell, "theme", [](shell::Window&) { return json(shell::prefersDarkTheme() ? "dark" : "light"); });
  addQuery(family, shell, "title", [](shell::Window& w) {
    const char* title = gtk_window_get_title(w.gtkWindow());
    // A window with no title answers an empty string, never null.
    return json(title ? title : "");
  });
  return family;
}

}  // namespace lockvale::commands
