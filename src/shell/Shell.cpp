#include "shell/Shell.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <string>

#include "base/FatalStop.h"
#include "base/MainThread.h"
#include "bridge/BridgeScript.h"

namespace lockvale::shell {

namespace {

// How long the orderly exit waits for pages to run their exit listeners
// (a vault page locks itself there) before the web stores are flushed.
constexpr int kExitListenerLimitMs = 1000;

bridge::BridgeSettings bridgeSettings(const ShellConfiguration& configuration) {
  bridge::BridgeSettings settings;
  settings.permissions =
      configuration.permissions ? configuration.permissions : std::make_shared<const permissions::PagePermissionSet>();
  if (configuration.frontendLocation) settings.originRule.frontendLocation = *configuration.frontendLocation;
  settings.originRule.assetScheme = bridge::kAssetScheme;
  settings.originRule.customSchemes = {bridge::kAssetScheme, bridge::kBridgeScheme};
  return settings;
}

// G_APPLICATION_DEFAULT_FLAGS is the newer name of G_APPLICATION_FLAGS_NONE.
GObjectRef<GtkApplication> createGtkApplication() {
  initialiseGtk();
  auto shell = GObjectRef<GtkApplication>::adopt(gtk_application_new(nullptr, G_APPLICATION_DEFAULT_FLAGS));
  if (!gdk_display_get_default()) {
    fatalStop("GdkDisplay not found. This usually means `gkt_init` hasn't called yet.");
  }
  return shell;
}

// A session's end (logout, shutdown) asks the program to end with SIGTERM:
// it ends as Quit does, with the web data written and the tray icon and its
// file withdrawn. Later ones while that exit runs change nothing, so they
// cannot cut the writing short.
gboolean onTerminationSignal(gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  static bool exitRequested = false;
  if (!exitRequested) {
    exitRequested = true;
    shell->requestExit();
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

// GtkApplication's own start-up calls gtk_init(), which ends the process on
// its own terms when there is no display; initialising first lets the
// failure end as a fatal stop with our message. A second call returns at once.
void initialiseGtk() {
  g_autoptr(GError) error = nullptr;
  if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, &error)) {
    fatalStop(std::string("Failed to initialize gtk backend! ") + (error ? error->message : "cannot open display"));
  }
  nameAccessibleApplication();
}

Shell::Shell(ShellConfiguration configuration)
    : gtkApplication_(createGtkApplication()),
      configuration_(std::move(configuration)),
      bridge_(std::make_unique<bridge::CommandBridge>(loop_, bridgeSettings(configuration_))) {
  recordMainThread();
}

Shell::~Shell() = default;

void Shell::registerWithDesktop() {
  g_autoptr(GError) error = nullptr;
  if (!g_application_register(G_APPLICATION(gtkApplication_.get()), nullptr, &error)) {
    fatalStop(std::string("Failed to initialize gtk backend! ") + (error ? error->message : ""));
  }
}

WindowHandle Shell::window(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::string> Shell::windowLabels() const {
  std::vector<std::string> labels;
  for (const auto& [label, window] : windows_) labels.push_back(label);
  return labels;
}

Result<void> Shell::registerWindow(WindowHandle window) {
  const std::string label = window->label();
  if (windows_.count(label) != 0) {
    return Error{"a window with the label `" + label + "` already exists"};
  }
  windows_.emplace(label, std::move(window));
  return success();
}

void Shell::windowDestroyed(const Window& window) {
  auto it = windows_.find(window.label());
  if (it == windows_.end() || it->second.get() != &window) return;
  windows_.erase(it);
  // The same orderly exit as Quit follows when the last window is gone.
  if (windows_.empty()) requestExit();
}

void Shell::addMenuHandler(MenuHandler handler) { menuHandlers_.push_back(std::move(handler)); }

void Shell::deliverMenuActivation(const std::string& itemId) {
  // Copy: a handler may add handlers while the list is walked.
  const auto handlers = menuHandlers_;
  for (const auto& handler : handlers) handler(*this, itemId);
}

void Shell::addTrayIcon(std::unique_ptr<NativeTrayIcon> icon) { trayIcons_.push_back(std::move(icon)); }

void Shell::addExitCleanup(std::function<void()> cleanup) { exitCleanups_.push_back(std::move(cleanup)); }

void Shell::requestExit() {
  if (loop_.post([this] { loop_.quit(); })) return;
  // The loop no longer takes messages: its run is ending, and the main
  // thread cleans up and ends the process with status 0 right after. Another
  // thread must leave that to it rather than clean up alongside it.
  if (!onMainThread()) return;
  cleanUp();
  endProcessNow(0);
}

int Shell::run() {
  g_unix_signal_add(SIGTERM, onTerminationSignal, this);
  if (!loop_.run()) return 1;
  cleanUp();
  return 0;
}

void Shell::hideAllWindows() {
  for (const auto& [label, window] : windows_) gtk_widget_hide(GTK_WIDGET(window->gtkWindow()));
  // The loop has ended: nothing else sends the requests to the display.
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
}

void Shell::cleanUp() {
  requireMainThread();
  if (cleanedUp_) return;
  cleanedUp_ = true;
  bridge_->events().offerAppEventAndWait("exit-requested", kExitListenerLimitMs);
  for (auto& icon : trayIcons_) icon->withdraw();
  bridge_->resources().clear();
  // With the tray icon gone nothing on the screen may look alive while the
  // clean-ups below (writing the web stores) take their time.
  hideAllWindows();
  for (auto& cleanup : exitCleanups_) cleanup();
}

// --- The program's name ---

namespace {

const gchar* applicationName(AtkObject*) { return g_get_application_name(); }

}  // namespace

void nameApplication(const std::string& name) { g_set_application_name(name.c_str()); }

void nameAccessibleApplication() {
  // The root's name comes from its class, which GTK fixes to the file name
  // (the program name that WM_CLASS and the Wayland app id are made of, and
  // that must stay so). The root is the one object of that class.
  AtkObject* root = atk_get_root();
  if (root) ATK_OBJECT_GET_CLASS(root)->get_name = applicationName;
}

}  // namespace lockvale::shell
