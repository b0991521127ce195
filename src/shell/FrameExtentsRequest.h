#pragma once
// How large the window manager's frame around a window will be, asked before
// the window is first shown, so that the framed window can be placed.

#include <gtk/gtk.h>

#include <optional>

#include "shell/WindowCentring.h"

namespace lockvale::shell {

// Asks an X11 window manager that offers it (_NET_REQUEST_FRAME_EXTENTS) for
// the frame it will put around `window`, and waits briefly for the answer.
// Realizes the window. None on other displays, without such a window manager,
// or when no answer comes in time: the window is then placed as if unframed.
std::optional<FrameExtents> requestFrameExtents(GtkWindow* window);

}  // namespace lockvale::shell
