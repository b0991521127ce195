#include "app/Setup.h"

#include <utility>

#include "tray/TrayController.h"
#include "window/HideOnClose.h"
#include "window/MainWindowController.h"

namespace lockvale {

window::MainWindowSettings mainWindowSettings(const AppConfig& config) {
  return window::MainWindowSettings{config.vaultHost, config.vaultUrl, config.identity.applicationIdentifier};
}

Result<void> setupApplication(shell::Application& application, const AppConfig& config,
                              std::shared_ptr<window::StartedMainView> mainView) {
  Result<shell::WindowHandle> window =
      window::createMainWindow(application, mainWindowSettings(config), std::move(mainView));
  if (!window) return window.error();
  if (Result<void> tray = tray::createTray(application); !tray) return tray.error();
  window::hideOnClose(*window);
  return success();
}

}  // namespace lockvale
