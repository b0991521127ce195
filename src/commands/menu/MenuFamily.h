#pragma once
// What the menu family shares with the tray family: page menus by resource id.

#include "base/Result.h"
#include "commands/menu/MenuModel.h"
#include "commands/menu/PageMenus.h"

namespace lockvale::shell {
class Shell;
}  // namespace lockvale::shell

namespace lockvale::commands {

Result<MenuNodePtr> menuNodeById(shell::Shell& shell, long long rid);

}  // namespace lockvale::commands
