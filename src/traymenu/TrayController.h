#pragma once
// The tray icon with its two-item menu: Show brings the window `main` back,
// Quit ends the program through the orderly exit.

#include <string>

#include "base/Result.h"
#include "shell/Shell.h"

namespace lockvale::traymenu {

inline constexpr const char* kShowItemId = "show";
inline constexpr const char* kQuitItemId = "quit";
inline constexpr const char* kShowItemText = "Show Lockvale";
inline constexpr const char* kQuitItemText = "Quit";
inline constexpr const char* kTooltip = "Lockvale";

// Builds the menu and the tray icon and registers the handlers. Main thread,
// once, after the main window exists.
Result<void> createTray(shell::Shell& shell);

// Application-wide: called for every menu activation, decides by id alone.
void onMenuActivated(shell::Shell& shell, const std::string& itemId);

// Brings the window `main` back in front, from hidden or minimised, raised
// and focused; errors are dropped and a missing window is ignored.
void showMainWindow(shell::Shell& shell);

}  // namespace lockvale::traymenu
