/*
 * Builds the main window around a view already started from the configuration's host, URL and
 * identifier. It then builds the tray, makes closing hide the window, and starts watching the
 * desktop session. The first failure is returned and the later steps are skipped.
 */
#include "app/Setup.h"

#include <utility>

#include "traymenu/TrayController.h"
#include "mainwindow/HideOnClose.h"
#include "mainwindow/MainWindowController.h"
#include "session/DesktopSession.h"

namespace lockvale {

mainwindow::MainWindowSettings mainWindowSettings(const AppConfig& config) {
  return mainwindow::MainWindowSettings{config.vaultHost, config.vaultUrl, config.applicationIdentifier};
}

Result<void> setupApplication(shell::Application& application, const AppConfig& config,
                              std::shared_ptr<mainwindow::StartedMainView> mainView) {
  Result<shell::WindowHandle> window =
      mainwindow::createMainWindow(application, mainWindowSettings(config), std::move(mainView));
  if (!window) return window.error();
  if (Result<void> tray = traymenu::createTray(application); !tray) return tray.error();
  mainwindow::hideOnClose(*window);
  session::watchDesktopSession(application);
  return success();
}

}  // namespace lockvale
