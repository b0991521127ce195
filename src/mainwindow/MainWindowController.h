#pragma once
// The program's one window, `main`: a web view on the vault origin, kept on
// the vault domain by the navigation policy and the desktop hook script.

#include <string>

#include "base/MainWindowLabel.h"
#include "base/Result.h"
#include "shell/Application.h"

namespace lockvale::mainwindow {

inline constexpr const char* kMainWindowTitle = "Lockvale \u2014 Password Manager";
inline constexpr int kMainWindowWidth = 1200;
inline constexpr int kMainWindowHeight = 800;

// What the window takes from the configuration.
struct MainWindowSettings {
  std::string vaultHost;
  std::string vaultUrl;
  std::string applicationIdentifier;
};

// Creates, registers and shows the window `main`, loading VaultUrl. Main
// thread, once, from the setup step. A VaultUrl that does not parse is a
// fatal stop; other failures are returned.
Result<shell::WindowHandle> createMainWindow(shell::Application& application, const MainWindowSettings& settings);

}  // namespace lockvale::mainwindow
