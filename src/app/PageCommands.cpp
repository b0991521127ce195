/*
 * Registers the shell's command families first, then reads the opener's setting from the plugin
 * settings and registers the opener's commands on the shell's bridge. A failure in either opener
 * step comes back as an error prefixed "the opener failed to initialise".
 */
#include "app/PageCommands.h"

#include "commands/CommandFamilies.h"
#include "opener/OpenValidator.h"
#include "opener/OpenerCommands.h"

namespace lockvale {

Result<void> addPageCommands(shell::Shell& shell, const AppConfig& config) {
  commands::addCommandFamilies(shell);
  Result<opener::OpenerOpenSetting> setting = opener::readOpenerOpenSetting(config.pluginSettings);
  if (!setting) return Error{"the opener failed to initialise: " + setting.error().text};
  Result<void> added = opener::addOpenerCommands(shell.bridge(), *setting);
  if (!added) return Error{"the opener failed to initialise: " + added.error().text};
  return success();
}

}  // namespace lockvale
