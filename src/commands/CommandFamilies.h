#pragma once
// The command families pages may call, one folder each. Every family reads
// and changes the shell only on the main thread, within the call.

#include <memory>

#include "bridge/Command.h"

namespace lockvale::shell {
class Shell;
}  // namespace lockvale::shell

namespace lockvale::commands {

class PageMenus;

// Adds every family below to the shell's bridge, in this order.
void addCommandFamilies(shell::Shell& shell);

bridge::CommandFamily pathCommands(shell::Shell& shell);
bridge::CommandFamily eventCommands(shell::Shell& shell);
bridge::CommandFamily windowCommands(shell::Shell& shell);
bridge::CommandFamily webviewCommands(shell::Shell& shell);
bridge::CommandFamily appCommands(shell::Shell& shell);
bridge::CommandFamily resourceCommands(shell::Shell& shell);
bridge::CommandFamily imageCommands(shell::Shell& shell);
// Menus and tray icons draw the page's menus through the same PageMenus.
bridge::CommandFamily menuCommands(shell::Shell& shell, std::shared_ptr<PageMenus> menus);
bridge::CommandFamily trayCommands(shell::Shell& shell, std::shared_ptr<PageMenus> menus);

}  // namespace lockvale::commands
