// webview/*: what pages may learn about the web views.

#include "commands/CommandFamilies.h"
#include "commands/TargetWindow.h"

namespace lockvale::commands {
namespace {

using nlohmann::json;

// Where the view sits inside its window and how large it is, in device pixels.
Result<GtkAllocation> viewAllocation(shell::Shell& shell, const bridge::CommandCall& call, int* scale) {
  Result<shell::WindowHandle> window = targetWindow(shell, call);
  if (!window) return window.error();
  WebKitWebView* view = (*window)->webView();
  if (!view) return Error{"window " + (*window)->label() + " has no web view"};
  GtkAllocation allocation;
  gtk_widget_get_allocation(GTK_WIDGET(view), &allocation);
  *scale = scaleOf(**window);
  return allocation;
}

}  // namespace

bridge::CommandFamily webviewCommands(shell::Shell& shell) {
  bridge::CommandFamily family{"webview", {}};
  family.add("list", [&shell](const bridge::CommandCall&) -> Result<json> {
    json views = json::array();
    for (const std::string& label : shell.windowLabels()) {
      shell::WindowHandle window = shell.window(label);
      if (window && window->webView()) views.push_back(json{{"label", label}, {"windowLabel", label}});
    }
    return views;
  });
  // Developer tools are never enabled in this program: nothing opens. The
  // label is still read, so a page learns of a window that is not there.
  family.add("toggle_devtools", [&shell](const bridge::CommandCall& call) -> Result<json> {
    Result<shell::WindowHandle> window = targetWindow(shell, call);
    if (!window) return window.error();
    return json(nullptr);
  });
  family.add("position", [&shell](const bridge::CommandCall& call) -> Result<json> {
    int scale = 1;
    Result<GtkAllocation> allocation = viewAllocation(shell, call, &scale);
    if (!allocation) return allocation.error();
    return json{{"x", allocation->x * scale}, {"y", allocation->y * scale}};
  });
  family.add("size", [&shell](const bridge::CommandCall& call) -> Result<json> {
    int scale = 1;
    Result<GtkAllocation> allocation = viewAllocation(shell, call, &scale);
    if (!allocation) return allocation.error();
    return json{{"width", allocation->width * scale}, {"height", allocation->height * scale}};
  });
  return family;
}

}  // namespace lockvale::commands
