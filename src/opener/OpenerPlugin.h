#pragma once
// The opener as a plugin of the window shell: its page script, and on
// initialisation its validator and the open command.

#include <functional>

#include "base/Result.h"
#include "opener/OpenValidator.h"
#include "shell/Application.h"

namespace lockvale::opener {

// `readSetting` is asked once, when the plugin is initialised (the
// configuration does not exist yet when the plugin is registered). A
// configured pattern that does not compile fails the initialisation.
shell::Plugin openerPlugin(std::function<Result<OpenerOpenSetting>()> readSetting);

}  // namespace lockvale::opener
