/*
 * Picks the window a command acts on, the one named by its optional label argument or else the
 * calling page's own window, and reads a window's scale factor.
 */
#include "shell/commands/TargetWindow.h"

#include "shell/bridge/Arguments.h"

namespace lockvale::shell {

Result<WindowHandle> targetWindow(Application& application, const CommandCall& call) {
  Result<std::optional<std::string>> label = bridge::optionalString(call.args, "label", call.command);
  if (!label) return label.error();
  const std::string name = label->value_or(call.windowLabel);
  WindowHandle window = application.window(name);
  if (!window) return Error{"window not found: " + name};
  return window;
}

int scaleOf(const Window& window) { return gtk_widget_get_scale_factor(GTK_WIDGET(window.gtkWindow())); }

}  // namespace lockvale::shell
