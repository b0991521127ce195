/*
 * Resolves the window a command targets and reads its scale factor. The optional "label" argument
 * names the window and defaults to the calling page's window label. An argument error is passed
 * back unchanged, and an unknown label fails as "window not found: <label>".
 */
#include "commands/TargetWindow.h"

#include "bridge/Arguments.h"

namespace lockvale::commands {

Result<shell::WindowHandle> targetWindow(shell::Shell& shell, const bridge::CommandCall& call) {
  Result<std::optional<std::string>> label = bridge::optionalString(call.args, "label", call.command);
  if (!label) return label.error();
  const std::string name = label->value_or(call.windowLabel);
  shell::WindowHandle window = shell.window(name);
  if (!window) return Error{"window not found: " + name};
  return window;
}

// The integer GTK scale factor, for example 2 on a doubled display.
int scaleOf(const shell::Window& window) { return gtk_widget_get_scale_factor(GTK_WIDGET(window.gtkWindow())); }

}  // namespace lockvale::commands
