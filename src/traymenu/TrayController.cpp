/*
 * Builds the two-item tray menu and the tray icon through the shell, and dispatches menu
 * activations by item id: Show presents the main window, Quit requests the orderly exit, and any
 * other id does nothing.
 */
#include "traymenu/TrayController.h"

#include "base/MainWindowLabel.h"
#include "shell/Menu.h"
#include "shell/TrayIcon.h"

namespace lockvale::traymenu {

void showMainWindow(shell::Shell& shell) {
  shell::WindowHandle window = shell.window(kMainWindowLabel);
  // The shell may have no window under this label; then there is nothing to show.
  if (!window) return;
  (void)window->present();
}

void onMenuActivated(shell::Shell& shell, const std::string& itemId) {
  if (itemId == kShowItemId) {
    showMainWindow(shell);
  } else if (itemId == kQuitItemId) {
    shell.requestExit();
  }
}

Result<void> createTray(shell::Shell& shell) {
  const std::vector<shell::MenuItem> items = {
      {kShowItemId, kShowItemText, true},
      {kQuitItemId, kQuitItemText, true},
  };
  Result<GObjectRef<GtkWidget>> menu = shell::createMenu(shell, items);
  if (!menu) return menu.error();

  shell::TrayIconDescription description = shell::startTrayIconDescription();
  description.menu = menu->get();
  description.tooltip = kTooltip;
  // The handler decides by item id alone, so this one function serves both items.
  description.menuHandler = onMenuActivated;
  return shell::createTrayIcon(shell, std::move(description));
}

}  // namespace lockvale::traymenu
