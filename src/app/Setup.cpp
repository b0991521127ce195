#include "app/Setup.h"

#include "tray/TrayController.h"
#include "window/HideOnClose.h"
#include "window/MainWindowController.h"

namespace lockvale {

Result<void> setupApplication(shell::Application& application, const AppConfig& config) {
  Result<shell::WindowHandle> window = window::createMainWindow(
      application, window::MainWindowSettings{config.vaultHost, config.vaultUrl, config.identity.applicationIdentifier});
  if (!window) return window.error();
  if (Result<void> tray = tray::createTray(application); !tray) return tray.error();
  window::hideOnClose(*window);
  return success();
}

}  // namespace lockvale
