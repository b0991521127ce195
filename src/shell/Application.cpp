#include "shell/Application.h"

#include <string>

#include "shell/FatalStop.h"
#include "shell/bridge/BridgeScript.h"
#include "shell/MainThread.h"

namespace lockvale::shell {
namespace {

// How long the orderly exit waits for pages to run their exit listeners
// (a vault page locks itself there) before the web stores are flushed.
constexpr int kExitListenerLimitMs = 1000;

BridgeSettings bridgeSettings(const ShellConfiguration& configuration) {
  BridgeSettings settings;
  settings.permissions = configuration.permissions ? configuration.permissions
                                                   : std::make_shared<const permissions::PagePermissionSet>();
  if (configuration.frontendLocation) settings.originRule.frontendLocation = *configuration.frontendLocation;
  settings.originRule.assetScheme = kAssetScheme;
  settings.originRule.customSchemes = {kAssetScheme, kBridgeScheme};
  return settings;
}

}  // namespace

Application::Application(GObjectRef<GtkApplication> gtkApplication, ShellConfiguration configuration,
                         std::vector<Plugin> plugins, SetupStep setup, RunCallback runCallback)
    : gtkApplication_(std::move(gtkApplication)),
      configuration_(std::move(configuration)),
      plugins_(std::move(plugins)),
      setup_(std::move(setup)),
      runCallback_(std::move(runCallback)),
      bridge_(std::make_unique<CommandBridge>(loop_, bridgeSettings(configuration_))) {}

Application::~Application() = default;

WindowHandle Application::window(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::string> Application::windowLabels() const {
  std::vector<std::string> labels;
  for (const auto& [label, window] : windows_) labels.push_back(label);
  return labels;
}

Result<void> Application::registerWindow(WindowHandle window) {
  const std::string label = window->label();
  if (windows_.count(label) != 0) {
    return Error{"a window with the label `" + label + "` already exists"};
  }
  windows_.emplace(label, std::move(window));
  return success();
}

void Application::windowDestroyed(const Window& window) {
  auto it = windows_.find(window.label());
  if (it == windows_.end() || it->second.get() != &window) return;
  windows_.erase(it);
  // The same orderly exit as Quit follows when the last window is gone.
  if (windows_.empty() && setupHasRun_) requestExit();
}

void Application::addMenuHandler(MenuHandler handler) { menuHandlers_.push_back(std::move(handler)); }

void Application::deliverMenuActivation(const std::string& itemId) {
  // Copy: a handler may add handlers while the list is walked.
  const auto handlers = menuHandlers_;
  for (const auto& handler : handlers) handler(*this, itemId);
  notify(RunNotice::MenuEvent);
}

void Application::addTrayIcon(std::unique_ptr<NativeTrayIcon> icon) { trayIcons_.push_back(std::move(icon)); }

void Application::addTrayEventHandler(const std::string& trayIdentifier, TrayEventHandler handler) {
  trayEventHandlers_[trayIdentifier] = std::move(handler);
}

void Application::addExitCleanup(std::function<void()> cleanup) { exitCleanups_.push_back(std::move(cleanup)); }

void Application::notify(RunNotice notice) {
  if (runCallback_) runCallback_(*this, notice);
}

void Application::requestExit() {
  if (loop_.post([this] { onExitRequested(); })) return;
  // The loop no longer takes messages: its run is ending, and the main
  // thread cleans up and ends the process with status 0 right after. Another
  // thread must leave that to it rather than clean up alongside it.
  if (!onMainThread()) return;
  cleanUp();
  endProcessNow(0);
}

int Application::run() {
  recordMainThread();
  registerWithDesktop();
  loop_.post([this] { onReady(); });
  if (!loop_.run()) return 1;
  notify(RunNotice::Exit);
  cleanUp();
  return 0;
}

// GTK's start-up of the application (its "startup" signal); windows can join
// it only after this.
void Application::registerWithDesktop() {
  g_autoptr(GError) error = nullptr;
  if (!g_application_register(G_APPLICATION(gtkApplication_.get()), nullptr, &error)) {
    fatalStop(std::string("Failed to initialize gtk backend! ") + (error ? error->message : ""));
  }
}

void Application::onReady() {
  setupHasRun_ = true;
  // Windows declared in the configuration would be created here; the
  // program declares none and builds its window in the setup step.
  if (setup_) {
    Result<void> result = setup_(*this);
    if (!result) {
      fatalStop("Failed to setup app: error encountered during setup hook: " + result.error().text);
    }
  }
  notify(RunNotice::Ready);
}

void Application::onExitRequested() {
  // The run callback is offered the request first; the program's does not
  // cancel it.
  notify(RunNotice::ExitRequested);
  loop_.quit();
}

void Application::hideAllWindows() {
  for (const auto& [label, window] : windows_) gtk_widget_hide(GTK_WIDGET(window->gtkWindow()));
  // The loop has ended: nothing else sends the requests to the display.
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
}

void Application::cleanUp() {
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

}  // namespace lockvale::shell
