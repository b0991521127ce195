#include "mainwindow/KeptWindowSize.h"

#include "base/Environment.h"
#include "base/Log.h"
#include "shell/Window.h"
#include "webview/WebDataDirectory.h"

namespace lockvale::mainwindow {
namespace {

// What is known of the window between two hides.
struct SizeKeeper {
  std::string file;
  // The last size the window had while neither maximised, full screen nor
  // tiled: the size it goes back to when it is restored.
  int width = 0;
  int height = 0;
  WindowSize written;
};

bool arrangedByTheDesktop(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window) return false;
  const GdkWindowState state = gdk_window_get_state(window);
  return (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED)) != 0;
}

// After the window's new state has been read: GDK handles the desktop's
// state change before the allocation that follows it, so a maximised size is
// never taken for the window's own.
void onSizeAllocate(GtkWidget* widget, GdkRectangle*, gpointer data) {
  if (arrangedByTheDesktop(widget)) return;
  auto* keeper = static_cast<SizeKeeper*>(data);
  gtk_window_get_size(GTK_WINDOW(widget), &keeper->width, &keeper->height);
}

void onHide(GtkWidget* widget, gpointer data) {
  auto* keeper = static_cast<SizeKeeper*>(data);
  const WindowSize now{keeper->width, keeper->height, gtk_window_is_maximized(GTK_WINDOW(widget)) == TRUE};
  if (now == keeper->written || now.width <= 0 || now.height <= 0) return;
  // The window leaves the screen first; the file can take its time.
  gdk_display_flush(gtk_widget_get_display(widget));
  if (Result<void> written = writeWindowSize(keeper->file, now); !written) {
    base::logWarning("the window's size is not kept for the next start: " + written.error().text);
    return;
  }
  keeper->written = now;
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
  auto* keeper = new SizeKeeper{file, opened.width, opened.height, opened};
  g_object_set_data_full(G_OBJECT(window), "lockvale-size-keeper", keeper,
                         [](gpointer data) { delete static_cast<SizeKeeper*>(data); });
  g_signal_connect(window, "size-allocate", G_CALLBACK(onSizeAllocate), keeper);
  g_signal_connect(window, "hide", G_CALLBACK(onHide), keeper);
}

}  // namespace lockvale::mainwindow
