#include "mainwindow/KeptWindowSize.h"

#include "base/Environment.h"
#include "base/Log.h"
#include "base/MainThread.h"
#include "shell/Window.h"
#include "webview/WebDataDirectory.h"

namespace lockvale::mainwindow {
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

}  // namespace

std::optional<std::string> keptWindowSizeFile(const std::string& applicationIdentifier) {
  std::optional<std::string> directory = webview::resolveWebDataDirectory(processEnvironment(), applicationIdentifier);
  if (!directory) return std::nullopt;
  return *directory + "/" + kWindowSizeFileName;
}

WindowSize startSize(const std::optional<std::string>& file) {
  return chooseStartSize(file ? readWindowSize(*file) : std::nullopt, primaryArea());
}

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

}  // namespace lockvale::mainwindow
