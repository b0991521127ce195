#pragma once
// An application with plain GTK windows under given labels, for running a
// command family's handlers as the bridge does. Needs a display (the test
// program links the private display support).

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "shell/Application.h"

namespace lockvale::shell {

inline std::unique_ptr<Application> testApplication() {
  ShellConfiguration configuration;
  configuration.package = PackageInfo{"Lockvale", "1.0.6", "Marlbrook", "A test", "lockvale-desktop"};
  return std::make_unique<Application>(
      GObjectRef<GtkApplication>::adopt(gtk_application_new(nullptr, G_APPLICATION_DEFAULT_FLAGS)),
      std::move(configuration), std::vector<Plugin>{}, nullptr, nullptr);
}

inline WindowHandle addPlainWindow(Application& application, const std::string& label) {
  auto gtkWindow = GObjectRef<GtkWindow>::retain(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  auto window = std::make_shared<Window>(application, label, gtkWindow);
  EXPECT_TRUE(application.registerWindow(window).ok());
  return window;
}

// Runs one command of `family` as the page of window `main` asks for it.
inline Result<nlohmann::json> runCommand(const CommandFamily& family, const std::string& command,
                                         nlohmann::json args) {
  CommandCall call;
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

}  // namespace lockvale::shell
