// Lockvale Desktop: the native shell around the vault web application.
// Startup in order: builder, plugins, setup step, configuration (on its own
// thread), the claim on the web data directory, application, run. The
// process ends inside the loop's run.

#include <memory>
#include <optional>

#include "app/AppConfig.h"
#include "app/BuildSettings.h"
#include "app/ConfigurationThread.h"
#include "app/DefaultWindowIcon.h"
#include "app/Setup.h"
#include "app/SingleInstance.h"
#include "opener/DesktopHandOff.h"
#include "opener/OpenerPlugin.h"
#include "opener/OpenerSettings.h"
#include "shell/ApplicationBuilder.h"
#include "shell/FatalStop.h"
#include "webview/DragRegionScript.h"
#include "webview/WebView.h"

namespace lockvale {
namespace {

shell::ShellConfiguration shellConfiguration(const AppConfig& config) {
  shell::ShellConfiguration shellConfig;
  shellConfig.package = config.package;
  shellConfig.applicationIdentifier = config.applicationIdentifier;
  shellConfig.permissions = config.pagePermissions;
  shellConfig.frontendLocation = config.webOrigin.frontendLocation;
  shellConfig.defaultWindowIcon =
      shell::RgbaImageView{kDefaultWindowIconPixels, kDefaultWindowIconSize, kDefaultWindowIconWidth,
                           kDefaultWindowIconHeight};
  return shellConfig;
}

int runProgram() {
  std::shared_ptr<const AppConfig> config;

  shell::ApplicationBuilder builder;
  // The opener is registered before the configuration exists and reads its
  // setting from it when the application is built.
  builder.plugin(
      opener::openerPlugin([&config] { return opener::readOpenerOpenSetting(config->pluginSettings); }));
  builder.plugin(webview::dragRegionPlugin());
  builder.setup([&config](shell::Application& application) { return setupApplication(application, *config); });

  config = buildConfigurationOnThread(build::kVaultHost, build::kApplicationIdentifier);

  // Before the display, the engine and the tray are touched: a second start
  // on a data directory in use ends here.
  std::optional<SingleInstance> single = SingleInstance::claim(config->applicationIdentifier);
  if (!single) return 0;

  Result<std::unique_ptr<shell::Application>> application = builder.build(shellConfiguration(*config));
  if (!application) shell::fatalStop("failed to run the application: " + application.error().text);
  single->answerLaterStarts(**application);
  // Nothing more reaches the desktop once the user chose Quit.
  (*application)->addExitCleanup(opener::stopHandOffsToDesktop);
  (*application)->addExitCleanup(webview::shutdownWebViews);
  return (*application)->run();
}

}  // namespace
}  // namespace lockvale

// The process ends here, after the loop's run and its clean-up: GTK and
// WebKit objects are left to the operating system rather than torn down one
// by one.
int main() { lockvale::shell::endProcessNow(lockvale::runProgram()); }
