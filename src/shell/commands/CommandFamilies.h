#pragma once
// The shell's built-in command families, one file each. Every family reads
// and changes the application only on the main thread, within the call.

#include <memory>

#include "shell/bridge/Command.h"

namespace lockvale::shell {

class Application;
class PageMenus;

CommandFamily pathCommands(Application& application);
CommandFamily eventCommands(Application& application);
CommandFamily windowCommands(Application& application);
CommandFamily webviewCommands(Application& application);
CommandFamily appCommands(Application& application);
CommandFamily resourceCommands(Application& application);
CommandFamily imageCommands(Application& application);
// Menus and tray icons draw the page's menus through the same PageMenus.
CommandFamily menuCommands(Application& application, std::shared_ptr<PageMenus> menus);
CommandFamily trayCommands(Application& application, std::shared_ptr<PageMenus> menus);

}  // namespace lockvale::shell
