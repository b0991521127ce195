#pragma once
// The shell's built-in command families, one file each. Every family reads
// and changes the application only on the main thread, within the call.

#include "shell/bridge/Command.h"

namespace lockvale::shell {

class Application;

CommandFamily pathCommands(Application& application);
CommandFamily eventCommands(Application& application);
CommandFamily windowCommands(Application& application);
CommandFamily webviewCommands(Application& application);
CommandFamily appCommands(Application& application);
CommandFamily resourceCommands(Application& application);

}  // namespace lockvale::shell
