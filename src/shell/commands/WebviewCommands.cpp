// webview/*: what pages may learn about the web views.

#include "shell/commands/CommandFamilies.h"
#include "shell/commands/TargetWindow.h"

namespace lockvale::shell {
namespace {

using nlohmann::json;

// Where the view sits inside its window and how large it is, in device pixels.
Result<GtkAllocation> viewAllocation(Application& application, const CommandCall& call, int* scale) {
  Result<WindowHandle> window = targetWindow(application, call);
  if (!window) return window.error();
  WebKitWebView* view = (*window)->webView();
  if (!view) return Error{"window " + (*window)->label() + " has no web view"};
  GtkAllocation allocation;
  gtk_widget_get_allocation(GTK_WIDGET(view), &allocation);
  *scale = scaleOf(**window);
  return allocation;
}

}  // namespace

CommandFamily webviewCommands(Application& application) {
  CommandFamily family{"webview", {}};
  family.add("list", [&application](const CommandCall&) -> Result<json> {
    json views = json::array();
    for (const std::string& label : application.windowLabels()) {
      WindowHandle window = application.window(label);
      if (window && window->webView()) views.push_back(json{{"label", label}, {"windowLabel", label}});
    }
    return views;
  });
  // Developer tools are never enabled in this program: nothing opens. The
  // label is still read, so a page learns of a window that is not there.
  family.add("toggle_devtools", [&application](const CommandCall& call) -> Result<json> {
    Result<WindowHandle> window = targetWindow(application, call);
    if (!window) return window.error();
    return json(nullptr);
  });
  family.add("position", [&application](const CommandCall& call) -> Result<json> {
    int scale = 1;
    Result<GtkAllocation> allocation = viewAllocation(application, call, &scale);
    if (!allocation) return allocation.error();
    return json{{"x", allocation->x * scale}, {"y", allocation->y * scale}};
  });
  family.add("size", [&application](const CommandCall& call) -> Result<json> {
    int scale = 1;
    Result<GtkAllocation> allocation = viewAllocation(application, call, &scale);
    if (!allocation) return allocation.error();
    return json{{"width", allocation->width * scale}, {"height", allocation->height * scale}};
  });
  return family;
}

}  // namespace lockvale::shell
