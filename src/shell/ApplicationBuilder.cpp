#include "shell/ApplicationBuilder.h"

#include <string>

#include "shell/FatalStop.h"
#include "shell/commands/CommandFamilies.h"
#include "shell/commands/PageMenus.h"

namespace lockvale::shell {
namespace {

// G_APPLICATION_DEFAULT_FLAGS is the newer name of G_APPLICATION_FLAGS_NONE.
GObjectRef<GtkApplication> createGtkApplication() {
  initialiseGtk();
  auto application = GObjectRef<GtkApplication>::adopt(gtk_application_new(nullptr, G_APPLICATION_DEFAULT_FLAGS));
  // Registered when it starts to run (Application::run), after the first page
  // has been asked for: nothing before that needs it.
  if (!gdk_display_get_default()) {
    fatalStop("GdkDisplay not found. This usually means `gkt_init` hasn't called yet.");
  }
  return application;
}

// The command families the shell offers pages, in their registration order.
Result<void> registerCommandFamilies(Application& application) {
  CommandBridge& bridge = application.bridge();
  bridge.addFamily(pathCommands(application));
  bridge.addFamily(eventCommands(application));
  bridge.addFamily(windowCommands(application));
  bridge.addFamily(webviewCommands(application));
  bridge.addFamily(appCommands(application));
  bridge.addFamily(resourceCommands(application));
  auto pageMenus = std::make_shared<PageMenus>(application);
  bridge.addFamily(imageCommands(application));
  bridge.addFamily(menuCommands(application, pageMenus));
  bridge.addFamily(trayCommands(application, pageMenus));
  return success();
}

Result<void> initialisePlugins(Application& application) {
  for (const Plugin& plugin : application.plugins()) {
    if (!plugin.initialise) continue;
    Result<void> result = plugin.initialise(application);
    if (!result) return Error{"plugin " + plugin.name + " failed to initialise: " + result.error().text};
  }
  return success();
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
}

ApplicationBuilder& ApplicationBuilder::plugin(Plugin plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

ApplicationBuilder& ApplicationBuilder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

ApplicationBuilder& ApplicationBuilder::onRunNotice(RunCallback callback) {
  runCallback_ = std::move(callback);
  return *this;
}

Result<std::unique_ptr<Application>> ApplicationBuilder::build(ShellConfiguration configuration) {
  auto application = std::make_unique<Application>(createGtkApplication(), std::move(configuration),
                                                   std::move(plugins_), std::move(setup_), std::move(runCallback_));
  // Menu activations reach the loop through Menu.cpp's handlers; the tray
  // facility of this platform reports no pointer events.
  if (Result<void> families = registerCommandFamilies(*application); !families) return families.error();
  // A tray icon declared in the configuration would be built here; none is.
  if (Result<void> plugins = initialisePlugins(*application); !plugins) return plugins.error();
  return application;
}

}  // namespace lockvale::shell
