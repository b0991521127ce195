// Lockvale Desktop: the native shell around the vault web application.
// Startup in order: whether pages are painted in software (before any other
// thread), builder, plugins, setup step, configuration (on its own
// thread), the claim on the web data directory, GTK, the engine's context,
// the application, the vault page's view and its load, run. The window and the
// tray are built around the already-loading page once the loop runs, so the
// engine's processes and the connection to the vault start while they are
// built. The process ends inside the loop's run.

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
#include "webview/SoftwarePainting.h"
#include "webview/WebView.h"
#include "mainwindow/MainWindowController.h"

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
  // First, while this is the only thread: it may set the engine's switch.
  webview::preparePainting();
  std::shared_ptr<const AppConfig> config;
  std::shared_ptr<mainwindow::StartedMainView> mainView;

  shell::ApplicationBuilder builder;
  // The opener is registered before the configuration exists and reads its
  // setting from it when the application is built.
  builder.plugin(
      opener::openerPlugin([&config] { return opener::readOpenerOpenSetting(config->pluginSettings); }));
  builder.plugin(webview::dragRegionPlugin());
  builder.setup([&config, &mainView](shell::Application& application) {
    return setupApplication(application, *config, mainView);
  });

  config = buildConfigurationOnThread(build::kVaultHost, build::kApplicationIdentifier);

  // Before the display, the engine and the tray are touched: a second start
  // on a data directory in use ends here.
  SingleInstanceClaim single = SingleInstance::claim(config->applicationIdentifier);
  if (!single.instance) return single.exitStatus;

  // The engine's context starts first: its network process starts and looks
  // up the vault host while the application is built. It needs GTK.
  shell::initialiseGtk();
  webview::startWebContext(config->applicationIdentifier, kMainWindowLabel, config->vaultHost);

  Result<std::unique_ptr<shell::Application>> application = builder.build(shellConfiguration(*config));
  if (!application) shell::fatalStop("failed to run the application: " + application.error().text);
  // The page starts loading now; the setup step builds the window around it.
  mainView = mainwindow::startMainView(**application, mainWindowSettings(*config));
  single.instance->answerLaterStarts(**application);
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
