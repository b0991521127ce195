// Lockvale Desktop: the native shell around the vault web application.
// The start-up, in order, is runProgram below, top to bottom. The vault
// page's view starts loading before the window and the tray are built around
// it, so the engine's processes and the connection to the vault get going
// while they are built. The process ends after the loop's run.

#include <memory>

#include "app/AppConfig.h"
#include "app/ConfigurationThread.h"
#include "app/DefaultWindowIcon.h"
#include "app/PageCommands.h"
#include "app/SingleInstance.h"
#include "base/BuildSettings.h"
#include "base/FatalStop.h"
#include "mainwindow/MainWindow.h"
#include "opener/DesktopHandOff.h"
#include "session/DesktopSession.h"
#include "shell/Shell.h"
#include "traymenu/TrayController.h"
#include "webview/OpenGlDrivers.h"
#include "webview/SoftwarePainting.h"
#include "webview/WebView.h"

namespace lockvale {
namespace {

shell::ShellConfiguration shellConfiguration(const AppConfig& config) {
  shell::ShellConfiguration shellConfig;
  shellConfig.package = config.package;
  shellConfig.applicationIdentifier = config.applicationIdentifier;
  shellConfig.permissions = config.pagePermissions;
  shellConfig.frontendLocation = config.webOrigin.frontendLocation;
  shellConfig.defaultWindowIcon = shell::RgbaImageView{kDefaultWindowIconPixels, kDefaultWindowIconSize,
                                                       kDefaultWindowIconWidth, kDefaultWindowIconHeight};
  for (std::size_t i = 0; i < kLargerWindowIconCount; ++i) {
    shellConfig.largerWindowIcons.push_back({kLargerWindowIcons[i].png, kLargerWindowIcons[i].length});
  }
  return shellConfig;
}

mainwindow::MainWindowSettings mainWindowSettings(const AppConfig& config) {
  return mainwindow::MainWindowSettings{config.vaultHost, config.vaultUrl, config.applicationIdentifier};
}

// The words are the fixed start-up message that people and scripts look for;
// the "setup hook" it names is the building of the main window and the tray
// in runProgram below.
[[noreturn]] void stopOnSetupError(const Error& error) {
  fatalStop("Failed to setup app: error encountered during setup hook: " + error.text);
}

int runProgram() {
  // First, while this is the only thread: it may set the engine's switches
  // and keep the OpenGL drivers out of this process.
  webview::preparePainting();
  if (webview::paintsInSoftware()) webview::keepOpenGlDriversOutOfThisProcess();

  std::shared_ptr<const AppConfig> config =
      buildConfigurationOnThread(build::kVaultHost, build::kApplicationIdentifier);

  // Before the display, the engine and the tray are touched: a second start
  // on a data directory in use ends here.
  SingleInstanceClaim single = SingleInstance::claim(config->applicationIdentifier);
  if (!single.instance) return single.exitStatus;

  // The engine's context starts first: its network process starts and looks
  // up the vault host while the rest is built. It needs GTK.
  shell::nameApplication(config->package.name);
  shell::initialiseGtk();
  webview::startWebContext(config->applicationIdentifier, kMainWindowLabel, config->vaultHost);

  shell::Shell shell(shellConfiguration(*config));
  if (Result<void> commands = addPageCommands(shell, *config); !commands) {
    fatalStop("failed to run the application: " + commands.error().text);
  }

  // The page starts loading now; the window is built around it.
  std::shared_ptr<mainwindow::StartedMainView> mainView = mainwindow::startMainView(shell, mainWindowSettings(*config));
  shell.registerWithDesktop();
  Result<shell::WindowHandle> window = mainwindow::createMainWindow(shell, mainView);
  if (!window) stopOnSetupError(window.error());
  if (Result<void> tray = traymenu::createTray(shell); !tray) stopOnSetupError(tray.error());
  session::watchDesktopSession(shell);
  single.instance->answerLaterStarts(shell);

  // Nothing more reaches the desktop once the user chose Quit.
  shell.addExitCleanup(opener::stopHandOffsToDesktop);
  shell.addExitCleanup(webview::shutdownWebViews);
  return shell.run();
}

}  // namespace
}  // namespace lockvale

// The process ends here, after the loop's run and its clean-up: GTK and
// WebKit objects are left to the operating system rather than torn down one
// by one.
int main() { lockvale::endProcessNow(lockvale::runProgram()); }
