#pragma once
// The shell's application object: what the program hands the shell, and what
// the shell keeps for the run (windows by label, menu and tray handlers, the
// tray registry, the resources released at the orderly exit).

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "shell/EventLoop.h"
#include "shell/GObjectRef.h"
#include "shell/PackageInfo.h"
#include "permissions/PagePermissionSet.h"
#include "shell/Window.h"
#include "shell/bridge/CommandBridge.h"
#include "url/Url.h"
#include "shell/indicator/NativeTrayIcon.h"

namespace lockvale::shell {

class Application;

// Straight-alpha RGBA pixels, rows top to bottom, no padding, referenced in
// place (the program's icon lives in the program image).
struct RgbaImageView {
  const std::uint8_t* pixels = nullptr;
  std::size_t size = 0;
  int width = 0;
  int height = 0;
};

// What the program's configuration gives the shell.
struct ShellConfiguration {
  PackageInfo package;
  std::string applicationIdentifier;
  std::optional<RgbaImageView> defaultWindowIcon;
  // Which page may use which command. None: every family command is refused.
  std::shared_ptr<const permissions::PagePermissionSet> permissions;
  // Pages on this location's origin count as local for commands.
  std::optional<url::Url> frontendLocation;
};

// A plugin: recorded when registered, initialised once the application has
// been built. Its page scripts run in every page of the top frame.
struct Plugin {
  std::string name;
  std::function<Result<void>(Application&)> initialise;
  std::vector<std::string> pageScripts;
};

using SetupStep = std::function<Result<void>(Application&)>;
using MenuHandler = std::function<void(Application&, const std::string& itemId)>;

struct TrayEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave } kind = Kind::Click;
  std::string trayIdentifier;
  int button = 0;
  double x = 0;
  double y = 0;
};
using TrayEventHandler = std::function<void(Application&, const TrayEvent&)>;

// Loop notices offered to the run callback.
enum class RunNotice { Ready, ExitRequested, Exit, WindowEvent, MenuEvent };
using RunCallback = std::function<void(Application&, RunNotice)>;

class Application {
 public:
  Application(GObjectRef<GtkApplication> gtkApplication, ShellConfiguration configuration,
              std::vector<Plugin> plugins, SetupStep setup, RunCallback runCallback);
  ~Application();

  const ShellConfiguration& configuration() const { return configuration_; }
  const std::vector<Plugin>& plugins() const { return plugins_; }
  EventLoop& loop() { return loop_; }
  GtkApplication* gtkApplication() const { return gtkApplication_.get(); }

  // The page command bridge, its event hub and resource table.
  CommandBridge& bridge() { return *bridge_; }

  // Window registry.
  WindowHandle window(const std::string& label) const;
  std::vector<std::string> windowLabels() const;
  Result<void> registerWindow(WindowHandle window);
  // Forgets the window if it is the one registered under its label.
  void windowDestroyed(const Window& window);

  // Application-wide menu handlers, called for every menu activation.
  void addMenuHandler(MenuHandler handler);
  void deliverMenuActivation(const std::string& itemId);

  // Tray registry: the icons stay until the orderly exit withdraws them.
  void addTrayIcon(std::unique_ptr<NativeTrayIcon> icon);
  // Pointer events of a tray icon, by tray identifier. The Linux indicator
  // reports none, so these are registered but never called there.
  void addTrayEventHandler(const std::string& trayIdentifier, TrayEventHandler handler);

  // Released, in order, at the orderly exit.
  void addExitCleanup(std::function<void()> cleanup);

  void notify(RunNotice notice);

  // Posts an exit request to the loop; the exit happens after the current
  // handler has returned. If the loop no longer takes messages, the exit is
  // already under way: on the main thread this cleans up and ends the
  // process at once with status 0; another thread returns and leaves it to
  // the main thread.
  void requestExit();

  // Runs the loop: the ready notice runs the setup step once. Returns the
  // process's exit status.
  int run();

 private:
  void registerWithDesktop();
  void onReady();
  void onExitRequested();
  void hideAllWindows();
  // Main thread only.
  void cleanUp();

  GObjectRef<GtkApplication> gtkApplication_;
  ShellConfiguration configuration_;
  std::vector<Plugin> plugins_;
  SetupStep setup_;
  bool setupHasRun_ = false;
  RunCallback runCallback_;
  EventLoop loop_;
  std::unique_ptr<CommandBridge> bridge_;
  std::map<std::string, WindowHandle> windows_;
  std::vector<MenuHandler> menuHandlers_;
  std::vector<std::unique_ptr<NativeTrayIcon>> trayIcons_;
  std::map<std::string, TrayEventHandler> trayEventHandlers_;
  std::vector<std::function<void()>> exitCleanups_;
  bool cleanedUp_ = false;
};

}  // namespace lockvale::shell
