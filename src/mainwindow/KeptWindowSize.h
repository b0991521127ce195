#pragma once
// The window `main` opens with the size and maximised state it was left with
// (its position is the desktop's): read at the start, written each time the
// window is hidden, whether closed to the tray or at the exit.

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "mainwindow/WindowSizeMemory.h"

namespace lockvale::mainwindow {

// The file in the web data directory of `applicationIdentifier`; none when
// there is no such directory (no home), and then nothing is kept.
std::optional<std::string> keptWindowSizeFile(const std::string& applicationIdentifier);

// The size a start opens the window with, from the file (if any) and the
// primary monitor's work area.
WindowSize startSize(const std::optional<std::string>& file);

// From now on the window's size when not maximised, and whether it is
// maximised, are written to `file` whenever the window is hidden and they
// differ from what the file holds. `opened` is what the window was built with.
void keepSizeWhenHidden(GtkWindow* window, const std::string& file, const WindowSize& opened);

}  // namespace lockvale::mainwindow
