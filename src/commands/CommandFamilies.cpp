/*
 * Adds every command family to the shell's bridge in a fixed order. One PageMenus object is
 * created and handed to both the menu and the tray families, so both draw page menus through the
 * same object.
 */
#include "commands/CommandFamilies.h"

#include "commands/menu/PageMenus.h"
#include "shell/Shell.h"

namespace lockvale::commands {

void addCommandFamilies(shell::Shell& shell) {
  bridge::CommandBridge& bridge = shell.bridge();
  bridge.addFamily(pathCommands(shell));
  bridge.addFamily(eventCommands(shell));
  bridge.addFamily(windowCommands(shell));
  bridge.addFamily(webviewCommands(shell));
  bridge.addFamily(appCommands(shell));
  bridge.addFamily(resourceCommands(shell));
  // A single PageMenus shared by the two families that take it.
  auto pageMenus = std::make_shared<PageMenus>(shell);
  bridge.addFamily(imageCommands(shell));
  bridge.addFamily(menuCommands(shell, pageMenus));
  bridge.addFamily(trayCommands(shell, pageMenus));
}

}  // namespace lockvale::commands
