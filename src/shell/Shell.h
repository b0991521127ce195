#pragma once
// The shell of the program: the GTK application, the event loop, the page
// command bridge, the registry of windows and tray icons, and the orderly exit.

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/EventLoop.h"
#include "base/GObjectRef.h"
#include "base/Result.h"
#include "bridge/CommandBridge.h"
#include "permissions/PagePermissionSet.h"
#include "shell/PackageInfo.h"
#include "shell/Window.h"
#include "shell/indicator/NativeTrayIcon.h"
#include "url/Url.h"

namespace lockvale::shell {

class Shell;

// Straight-alpha RGBA pixels, rows top to bottom, no padding, referenced in
// place (the program's icon lives in the program image).
struct RgbaImageView {
  const std::uint8_t* pixels = nullptr;
  std::size_t size = 0;
  int width = 0;
  int height = 0;
};

// An image file (PNG) in memory, referenced in place.
struct EncodedImageView {
  const std::uint8_t* bytes = nullptr;
  std::size_t length = 0;
};

// What the program's configuration gives the shell.
struct ShellConfiguration {
  PackageInfo package;
  std::string applicationIdentifier;
  std::optional<RgbaImageView> defaultWindowIcon;
  // The same icon at larger sizes, offered with it to the desktop for every
  // window.
  std::vector<EncodedImageView> largerWindowIcons;
  // Which page may use which command. None: every family command is refused.
  std::shared_ptr<const permissions::PagePermissionSet> permissions;
  // Pages on this location's origin count as local for commands.
  std::optional<url::Url> frontendLocation;
};

using MenuHandler = std::function<void(Shell&, const std::string& itemId)>;

// Initialises GTK on the calling thread, which must be the one that runs the
// loop. Without a display this is a fatal stop with the shell's own message
// (GTK would otherwise end the process on its own terms). A second call
// returns at once. The web engine needs GTK before its context is made.
void initialiseGtk();

class Shell {
 public:
  // Creates the GTK application (no application id, no flags) on the calling
  // thread, which must be the one that runs the loop. A failure to initialise
  // GTK or to find a display is a fatal stop.
  explicit Shell(ShellConfiguration configuration);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  const ShellConfiguration& configuration() const { return configuration_; }
  EventLoop& loop() { return loop_; }
  GtkApplication* gtkApplication() const { return gtkApplication_.get(); }

  // The page command bridge, its event hub and resource table.
  bridge::CommandBridge& bridge() { return *bridge_; }

  // GTK's start-up of the application (its "startup" signal); windows can
  // join it only after this. A failure is a fatal stop.
  void registerWithDesktop();

  // Window registry.
  WindowHandle window(const std::string& label) const;
  std::vector<std::string> windowLabels() const;
  Result<void> registerWindow(WindowHandle window);
  // Forgets the window if it is the one registered under its label; the
  // orderly exit follows when it was the last.
  void windowDestroyed(const Window& window);

  // Application-wide menu handlers, called for every menu activation.
  void addMenuHandler(MenuHandler handler);
  void deliverMenuActivation(const std::string& itemId);

  // Tray registry: the icons stay until the orderly exit withdraws them.
  void addTrayIcon(std::unique_ptr<NativeTrayIcon> icon);

  // Released, in order, at the orderly exit.
  void addExitCleanup(std::function<void()> cleanup);

  // Posts an exit request to the loop; the exit happens after the current
  // handler has returned. If the loop no longer takes messages, the exit is
  // already under way: on the main thread this cleans up and ends the
  // process at once with status 0; another thread returns and leaves it to
  // the main thread.
  void requestExit();

  // Runs the loop on the calling thread, then the orderly exit. Returns the
  // process's exit status. From now on SIGTERM asks for the orderly exit too.
  int run();

 private:
  void hideAllWindows();
  // Main thread only.
  void cleanUp();

  GObjectRef<GtkApplication> gtkApplication_;
  ShellConfiguration configuration_;
  EventLoop loop_;
  std::unique_ptr<bridge::CommandBridge> bridge_;
  std::map<std::string, WindowHandle> windows_;
  std::vector<MenuHandler> menuHandlers_;
  std::vector<std::unique_ptr<NativeTrayIcon>> trayIcons_;
  std::vector<std::function<void()>> exitCleanups_;
  bool cleanedUp_ = false;
};

// The name people see for the program as a whole: what the desktop calls the
// application and what the accessibility bus announces for it. The program's
// file name stays what window managers and the desktop entry match on.

// Names the application. Call once, before GTK is initialised.
void nameApplication(const std::string& name);

// Makes the accessible application carry that name. GTK gives its
// accessible root the program's file name; called by initialiseGtk, once GTK
// has made the root.
void nameAccessibleApplication();

}  // namespace lockvale::shell
