#pragma once
// The program's one window, `main`: a web view on the vault origin, kept on
// the vault domain by the navigation policy and the desktop hook script,
// brought back after its web process dies, and hidden, not closed, when the
// user closes it (the tray's Show brings it back as it was).

#include <memory>
#include <string>

#include "base/MainWindowLabel.h"
#include "base/Result.h"
#include "shell/Shell.h"

namespace lockvale::mainwindow {

inline constexpr const char* kMainWindowTitle = "Lockvale \u2014 Password Manager";

// What the window takes from the configuration.
struct MainWindowSettings {
  std::string vaultHost;
  std::string vaultUrl;
  std::string applicationIdentifier;
};

// The web view of the window `main`, started ahead of the window.
struct StartedMainView;

// Creates the window's web view with its handlers and starts loading
// VaultUrl, so that the page is on its way while the window and the tray are
// built. Main thread, once the shell is built. A VaultUrl that does not
// parse is a fatal stop; a failure to create the view is kept for
// createMainWindow to return.
std::shared_ptr<StartedMainView> startMainView(shell::Shell& shell, const MainWindowSettings& settings);

// Creates, registers and shows the window `main` around its started view,
// with the size it was left with at the last run (the first start's size
// otherwise), and keeps that size for the next. Main thread, once.
Result<shell::WindowHandle> createMainWindow(shell::Shell& shell, std::shared_ptr<StartedMainView> started);

}  // namespace lockvale::mainwindow
