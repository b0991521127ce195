#pragma once
// Closing the main window hides it: the vault page keeps running and the
// tray's Show brings it back as it was.

#include "shell/Window.h"

namespace lockvale::mainwindow {

// Subscribes to the window's events: a close request is vetoed and the
// window hidden; every other event passes.
void hideOnClose(const shell::WindowHandle& window);

}  // namespace lockvale::mainwindow
