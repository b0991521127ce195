#include "traymenu/TrayController.h"

#include "base/MainWindowLabel.h"
#include "shell/Menu.h"
#include "shell/TrayIcon.h"

namespace lockvale::traymenu {

void showMainWindow(shell::Application& application) {
  shell::WindowHandle window = application.window(kMainWindowLabel);
  if (!window) return;
  (void)window->show();
  (void)window->focus();
}

void onMenuActivated(shell::Application& application, const std::string& itemId) {
  if (itemId == kShowItemId) {
    showMainWindow(application);
  } else if (itemId == kQuitItemId) {
    application.requestExit();
  }
}

void onTrayIconEvent(shell::Application& application, const shell::TrayEvent& event) {
  if (event.kind == shell::TrayEvent::Kind::DoubleClick) showMainWindow(application);
}

Result<void> createTray(shell::Application& application) {
  const std::vector<shell::MenuItem> items = {
      {kShowItemId, kShowItemText, true},
      {kQuitItemId, kQuitItemText, true},
  };
  Result<shell::GObjectRef<GtkWidget>> menu = shell::createMenu(application, items);
  if (!menu) return menu.error();

  shell::TrayIconDescription description = shell::startTrayIconDescription();
  description.menu = menu->get();
  description.tooltip = kTooltip;
  description.menuHandler = onMenuActivated;
  description.eventHandler = onTrayIconEvent;
  return shell::createTrayIcon(application, std::move(description));
}

}  // namespace lockvale::traymenu
