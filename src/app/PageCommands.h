#pragma once
// The commands pages may call: the shell's command families, then the
// opener's, checked by the validator that the configuration's setting builds.

#include "app/AppConfig.h"
#include "base/Result.h"
#include "shell/Shell.h"

namespace lockvale {

// A configured open pattern that does not compile is an error.
Result<void> addPageCommands(shell::Shell& shell, const AppConfig& config);

}  // namespace lockvale
