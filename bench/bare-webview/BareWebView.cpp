// The reference for the startup and memory benchmarks: the least a WebKitGTK
// program needs to show one page. A 1200x800 GTK window holding one web view
// whose context stores its website data on disk, loading the address given on
// the command line. No tray, no page scripts, no navigation policy.
//
//   bare-webview ADDRESS [DATA_DIRECTORY]
//
// DATA_DIRECTORY defaults to $XDG_DATA_HOME/lockvale-bare-webview. The program
// runs until its window is closed or it is killed.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

constexpr int kWindowWidth = 1200;
constexpr int kWindowHeight = 800;

// Data and cache share the one directory, as a persistent store on disk.
WebKitWebContext* newPersistentContext(const char* directory) {
  g_autoptr(WebKitWebsiteDataManager) manager =
      webkit_website_data_manager_new("base-data-directory", directory, "base-cache-directory", directory, NULL);
  return webkit_web_context_new_with_website_data_manager(manager);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: bare-webview ADDRESS [DATA_DIRECTORY]\n");
    return 2;
  }
  g_autofree char* defaultDirectory = g_build_filename(g_get_user_data_dir(), "lockvale-bare-webview", NULL);
  const char* directory = argc == 3 ? argv[2] : defaultDirectory;

  g_autoptr(WebKitWebContext) context = newPersistentContext(directory);
  // The view is a floating widget: the window's container takes the reference.
  GtkWidget* view = webkit_web_view_new_with_context(context);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), kWindowWidth, kWindowHeight);
  gtk_window_set_title(GTK_WINDOW(window), "bare-webview");
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
