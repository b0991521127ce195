#pragma once
// The tray icon with its two-item menu: Show brings the window `main` back,
// Quit ends the program through the orderly exit.

#include <string>

#include "base/Result.h"
#include "shell/Application.h"

namespace lockvale::traymenu {

inline constexpr const char* kShowItemId = "show";
inline constexpr const char* kQuitItemId = "quit";
inline constexpr const char* kShowItemText = "Show Lockvale";
inline constexpr const char* kQuitItemText = "Quit";
inline constexpr const char* kTooltip = "Lockvale";

// Builds the menu and the tray icon and registers the handlers. Main thread,
// once, from the setup step, after the main window exists.
Result<void> createTray(shell::Application& application);

// Application-wide: called for every menu activation, decides by id alone.
void onMenuActivated(shell::Application& application, const std::string& itemId);

// Pointer events on the icon: a double-click shows the window. The Linux
// indicator reports none, so this is never called there.
void onTrayIconEvent(shell::Application& application, const shell::TrayEvent& event);

// Shows the window `main` and focuses it; errors are dropped and a missing
// window is ignored.
void showMainWindow(shell::Application& application);

}  // namespace lockvale::traymenu
