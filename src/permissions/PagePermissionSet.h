#pragma once
// The table that decides which commands a page may send. Fixed when the
// program is built; assembled once at startup and never changed.

#include <map>
#include <string>
#include <vector>

#include "base/Result.h"
#include "permissions/CommandGrant.h"

namespace lockvale::permissions {

struct PagePermissionSet {
  std::map<std::string, std::vector<CommandGrant>> allowed;
  // A key listed here is refused whatever its grants say.
  std::map<std::string, std::vector<CommandGrant>> denied;
  // Off: application commands (keys without a family) bypass the table.
  bool checkApplicationCommands = false;
};

// The family command keys that local pages in the window "main" may use, in
// the order they are entered into the table, family by family.
const std::vector<std::string>& admittedCommandKeys();

// One grant per admitted key: local origin, window pattern "main", no
// web-view pattern, no scope. A pattern that does not compile is returned
// as the error.
Result<PagePermissionSet> buildPagePermissionSet();

}  // namespace lockvale::permissions
