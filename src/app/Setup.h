#pragma once
// The program's setup step, run once when the event loop is ready.

#include "app/AppConfig.h"
#include "base/Result.h"
#include "shell/Application.h"

namespace lockvale {

// The main window, then the tray, then close-to-tray on the window.
Result<void> setupApplication(shell::Application& application, const AppConfig& config);

}  // namespace lockvale
