#include "app/Setup.h"

#include "traymenu/TrayController.h"
#include "mainwindow/HideOnClose.h"
#include "mainwindow/MainWindowController.h"

namespace lockvale {

Result<void> setupApplication(shell::Application& application, const AppConfig& config) {
  Result<shell::WindowHandle> window = mainwindow::createMainWindow(
      application, mainwindow::MainWindowSettings{config.vaultHost, config.vaultUrl, config.applicationIdentifier});
  if (!window) return window.error();
  if (Result<void> tray = traymenu::createTray(application); !tray) return tray.error();
  mainwindow::hideOnClose(*window);
  return success();
}

}  // namespace lockvale
