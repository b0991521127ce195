#pragma once
// The window a window or web view command is about: the one named by the
// optional `label` argument, else the requesting page's own.

#include "bridge/Command.h"
#include "shell/Shell.h"

namespace lockvale::commands {

Result<shell::WindowHandle> targetWindow(shell::Shell& shell, const bridge::CommandCall& call);

// Device pixels: logical GTK pixels times the window's scale factor.
int scaleOf(const shell::Window& window);

}  // namespace lockvale::commands
