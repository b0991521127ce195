#pragma once
// The program's setup step, run once when the event loop is ready.

#include "app/AppConfig.h"
#include "base/Result.h"
#include "shell/Application.h"
#include "mainwindow/MainWindowController.h"

namespace lockvale {

// What the window takes from the configuration.
mainwindow::MainWindowSettings mainWindowSettings(const AppConfig& config);

// The main window (around its view, started before the loop ran), then the
// tray, then close-to-tray on the window.
Result<void> setupApplication(shell::Application& application, const AppConfig& config,
                              std::shared_ptr<mainwindow::StartedMainView> mainView);

}  // namespace lockvale
