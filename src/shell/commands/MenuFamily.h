#pragma once
// What the menu family shares with the tray family: page menus by resource id.

#include "base/Result.h"
#include "shell/bridge/MenuModel.h"
#include "shell/commands/PageMenus.h"

namespace lockvale::shell {

class Application;

Result<bridge::MenuNodePtr> menuNodeById(Application& application, long long rid);

}  // namespace lockvale::shell
