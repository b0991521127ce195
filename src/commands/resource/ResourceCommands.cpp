// resource/*: pages give back the native objects they were handed.

#include "bridge/Arguments.h"
#include "commands/CommandFamilies.h"
#include "shell/Shell.h"

namespace lockvale::commands {

// The returned family holds a reference to the shell's resource table, which must outlive its
// commands.
bridge::CommandFamily resourceCommands(shell::Shell& shell) {
  bridge::ResourceTable& resources = shell.bridge().resources();
  bridge::CommandFamily family{"resource", {}};
  family.add("close", [&resources](const bridge::CommandCall& call) -> Result<nlohmann::json> {
    Result<std::int64_t> rid = bridge::requiredInteger(call.args, "rid", call.command);
    if (!rid) return rid.error();
    // An error from close goes back to the page; a successful close answers null.
    if (Result<void> closed = resources.close(*rid); !closed) return closed.error();
    return nlohmann::json(nullptr);
  });
  return family;
}

}  // namespace lockvale::commands
