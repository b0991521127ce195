#pragma once
// A shell with plain GTK windows under given labels, for running a
// command family's handlers as the bridge does. Needs a display (the test
// program links the private display support).

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "shell/Shell.h"

namespace lockvale::commands {

inline std::unique_ptr<shell::Shell> testShell() {
  shell::ShellConfiguration configuration;
  configuration.package = shell::PackageInfo{"Lockvale", "1.0.6", "Marlbrook", "A test", "lockvale-desktop"};
  return std::make_unique<shell::Shell>(std::move(configuration));
}

inline shell::WindowHandle addPlainWindow(shell::Shell& shell, const std::string& label) {
  auto gtkWindow = GObjectRef<GtkWindow>::retain(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  auto window = std::make_shared<shell::Window>(shell, label, gtkWindow);
  EXPECT_TRUE(shell.registerWindow(window).ok());
  return window;
}

// Runs one command of `family` as the page of window `main` asks for it.
inline Result<nlohmann::json> runCommand(const bridge::CommandFamily& family, const std::string& command,
                                         nlohmann::json args) {
  bridge::CommandCall call;
  call.key = family.name + "/" + command;
  call.command = command;
  call.args = std::move(args);
  call.windowLabel = "main";
  call.webviewLabel = "main";
  std::optional<Result<nlohmann::json>> answer;
  auto handler = family.commands.find(command);
  if (handler == family.commands.end()) return Error{"no command " + command};
  handler->second(call, [&answer](Result<nlohmann::json> reply) { answer = std::move(reply); });
  if (!answer) return Error{"no answer within the call"};
  return std::move(*answer);
}

}  // namespace lockvale::commands
