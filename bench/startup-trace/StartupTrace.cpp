// A preloaded library that timestamps the steps of a GTK/WebKitGTK program's start-up
// without changing the program: it wraps a few library entry points (found with
// dlsym(RTLD_NEXT)) and follows the web view's load-changed signal. Each line written to
// $LV_STARTUP_TRACE is "MICROSECONDS EVENT", on the monotonic clock that
// g_get_monotonic_time() reads, so another process can line it up with its own readings.
//
//   LD_PRELOAD=libstartup-trace.so LV_STARTUP_TRACE=/tmp/trace.txt PROGRAM

#include <dlfcn.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Keeps lines from different threads from interleaving in the trace file.
std::mutex traceLock;

void trace(const char* event, const char* detail = "") {
  // Opened once, on the first trace call, in append mode, so several runs can collect in one file.
  // With LV_STARTUP_TRACE unset, every trace call returns at once.
  static FILE* out = [] {
    const char* path = g_getenv("LV_STARTUP_TRACE");
    return path ? std::fopen(path, "a") : nullptr;
  }();
  if (!out) return;
  std::lock_guard<std::mutex> guard(traceLock);
  // This gives lines such as "123456 gtk-init begin". An empty detail leaves no trailing space.
  std::fprintf(out, "%lld %s%s%s\n", static_cast<long long>(g_get_monotonic_time()), event, *detail ? " " : "", detail);
  // Flushed after each line so the trace survives the program being killed.
  std::fflush(out);
}

// RTLD_NEXT finds the next definition after this library in lookup order, which is the real
// function being wrapped. The lookup runs again on every call.
template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Only the program itself is traced: its web and network processes start without the
// library.
__attribute__((constructor)) void traceProcessStart() {
  // Removed before any child process starts, so children inherit an environment without the
  // preload.
  g_unsetenv("LD_PRELOAD");
  trace("preload-constructor");
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  // Indexed by the WebKitLoadEvent value, whose order runs started, redirected, committed,
  // finished.
  static const char* const names[] = {"started", "redirected", "committed", "finished"};
  trace("load-changed", names[event]);
}

gboolean onFirstDraw(GtkWidget* widget, cairo_t*, gpointer) {
  trace("window-first-draw");
  // Removing itself means only the first draw is recorded. Returning FALSE lets the normal drawing
  // go ahead.
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(onFirstDraw), nullptr);
  return FALSE;
}

}  // namespace

extern "C" {

// Both GTK init entry points record the same event name, so traces compare whichever one a program
// calls.
gboolean gtk_init_with_args(int* argc, char*** argv, const char* parameter, const GOptionEntry* entries,
                            const char* domain, GError** error) {
  trace("gtk-init", "begin");
  gboolean result =
      next<decltype(&gtk_init_with_args)>("gtk_init_with_args")(argc, argv, parameter, entries, domain, error);
  trace("gtk-init", "end");
  return result;
}

void gtk_init(int* argc, char*** argv) {
  trace("gtk-init", "begin");
  next<decltype(&gtk_init)>("gtk_init")(argc, argv);
  trace("gtk-init", "end");
}

WebKitWebContext* webkit_web_context_new_with_website_data_manager(WebKitWebsiteDataManager* manager) {
  trace("web-context-new", "begin");
  WebKitWebContext* context = next<decltype(&webkit_web_context_new_with_website_data_manager)>(
      "webkit_web_context_new_with_website_data_manager")(manager);
  trace("web-context-new", "end");
  return context;
}

void webkit_cookie_manager_set_persistent_storage(WebKitCookieManager* manager, const char* filename,
                                                  WebKitCookiePersistentStorage storage) {
  trace("cookie-storage", "begin");
  next<decltype(&webkit_cookie_manager_set_persistent_storage)>("webkit_cookie_manager_set_persistent_storage")(
      manager, filename, storage);
  trace("cookie-storage", "end");
}

WebKitSettings* webkit_settings_new() {
  trace("web-settings-new");
  return next<decltype(&webkit_settings_new)>("webkit_settings_new")();
}

WebKitUserContentManager* webkit_user_content_manager_new() {
  trace("user-content-manager-new");
  return next<decltype(&webkit_user_content_manager_new)>("webkit_user_content_manager_new")();
}

GtkWidget* gtk_window_new(GtkWindowType type) {
  trace("gtk-window-new");
  return next<decltype(&gtk_window_new)>("gtk_window_new")(type);
}

void webkit_web_context_prefetch_dns(WebKitWebContext* context, const char* hostname) {
  trace("prefetch-dns", hostname);
  next<decltype(&webkit_web_context_prefetch_dns)>("webkit_web_context_prefetch_dns")(context, hostname);
}

gboolean g_application_register(GApplication* shell, GCancellable* cancellable, GError** error) {
  trace("application-register", "begin");
  gboolean result = next<decltype(&g_application_register)>("g_application_register")(shell, cancellable, error);
  trace("application-register", "end");
  return result;
}

// Uses the same event name as gtk_window_new, so programs built on GtkApplication line up with
// plain GTK ones.
GtkWidget* gtk_application_window_new(GtkApplication* shell) {
  trace("gtk-window-new");
  return next<decltype(&gtk_application_window_new)>("gtk_application_window_new")(shell);
}

GDBusConnection* g_bus_get_sync(GBusType type, GCancellable* cancellable, GError** error) {
  trace("bus-get", "begin");
  GDBusConnection* connection = next<decltype(&g_bus_get_sync)>("g_bus_get_sync")(type, cancellable, error);
  trace("bus-get", "end");
  return connection;
}

void webkit_web_view_load_uri(WebKitWebView* view, const char* uri) {
  trace("load-uri", uri);
  // Connected before the real load begins, so the "started" event is not missed.
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
  next<decltype(&webkit_web_view_load_uri)>("webkit_web_view_load_uri")(view, uri);
  trace("load-uri", "returned");
}

void gtk_widget_show_all(GtkWidget* widget) {
  const bool toplevel = GTK_IS_WINDOW(widget);
  if (toplevel) {
    trace("window-show-all", "begin");
    // Connected before the real show_all, which can queue the first draw.
    g_signal_connect(widget, "draw", G_CALLBACK(onFirstDraw), nullptr);
  }
  next<decltype(&gtk_widget_show_all)>("gtk_widget_show_all")(widget);
  if (toplevel) trace("window-show-all", "end");
}

void* dlopen(const char* file, int mode) {
  // Only libraries whose name contains "indicator" are traced. file may be null, so it is tested
  // first.
  const bool interesting = file && std::strstr(file, "indicator");
  if (interesting) trace("dlopen", file);
  void* handle = next<decltype(&dlopen)>("dlopen")(file, mode);
  if (interesting) trace("dlopen-done", file);
  return handle;
}

void g_main_loop_run(GMainLoop* loop) {
  // Only the first run of any main loop is recorded; later or nested runs pass straight through.
  static bool first = true;
  if (first) trace("main-loop-run");
  first = false;
  next<decltype(&g_main_loop_run)>("g_main_loop_run")(loop);
}

void gtk_main() {
  // Unlike g_main_loop_run, this records every call.
  trace("main-loop-run");
  next<decltype(&gtk_main)>("gtk_main")();
}

GSubprocess* g_subprocess_launcher_spawnv(GSubprocessLauncher* launcher, const gchar* const* argv, GError** error) {
  // Logs only the part after the last slash. If argv[0] has no slash it is logged whole, and "?"
  // is logged when there is no argv[0].
  const char* name = argv && argv[0] ? std::strrchr(argv[0], '/') : nullptr;
  trace("spawn", name ? name + 1 : (argv && argv[0] ? argv[0] : "?"));
  return next<decltype(&g_subprocess_launcher_spawnv)>("g_subprocess_launcher_spawnv")(launcher, argv, error);
}

}  // extern "C"
