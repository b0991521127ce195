// resource/*: pages give back the native objects they were handed.

#include "shell/Application.h"
#include "shell/bridge/Arguments.h"
#include "shell/commands/CommandFamilies.h"

namespace lockvale::shell {

CommandFamily resourceCommands(Application& application) {
  // The table is captured by reference, so close always acts on the bridge's own table.
  ResourceTable& resources = application.bridge().resources();
  CommandFamily family{"resource", {}};
  family.add("close", [&resources](const CommandCall& call) -> Result<nlohmann::json> {
    Result<std::int64_t> rid = bridge::requiredInteger(call.args, "rid", call.command);
    if (!rid) return rid.error();
    // A failed close answers with the table's own error text; success answers null.
    if (Result<void> closed = resources.close(*rid); !closed) return closed.error();
    return nlohmann::json(nullptr);
  });
  return family;
}

}  // namespace lockvale::shell
