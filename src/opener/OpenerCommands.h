#pragma once
// The opener's command family: `opener/open`, checked by the validator that
// the configuration's `open` setting builds.

#include "base/Result.h"
#include "bridge/CommandBridge.h"
#include "opener/OpenValidator.h"

namespace lockvale::opener {

// Adds the family to the bridge. A configured pattern that does not compile
// is an error and adds nothing.
Result<void> addOpenerCommands(bridge::CommandBridge& bridge, const OpenerOpenSetting& setting);

}  // namespace lockvale::opener
