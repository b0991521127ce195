#pragma once
// The window a window or web view command is about: the one named by the
// optional `label` argument, else the requesting page's own.

#include "shell/Application.h"
#include "shell/bridge/Command.h"

namespace lockvale::shell {

Result<WindowHandle> targetWindow(Application& application, const CommandCall& call);

// Device pixels: logical GTK pixels times the window's scale factor.
int scaleOf(const Window& window);

}  // namespace lockvale::shell
